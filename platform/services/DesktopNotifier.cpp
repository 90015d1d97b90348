/*
 * Shows desktop notifications by calling libnotify through function pointers looked up at run
 * time, and brings clicks back to the program's own run loop. Opening yields a notifier only once
 * the libraries, the needed functions and the library's init have all succeeded. Each notification
 * gets a number that travels through GLib as the callback's user data and leads back to its click
 * function in a shared table. A repeating timer, started by the first successful show and stopped
 * by closing all, turns GLib's context so that those clicks are dispatched.
 */
#include "platform/services/DesktopNotifier.h"

#include <dlfcn.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <vector>

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"

namespace services {

namespace {

// How often GLib's context is turned for clicks while notifications are up.
constexpr double kPumpInterval = 0.25;

using ActionCallback = void (*)(void* notification, char* action, void* userData);

// Click functions by number. GLib is handed just the number, so a callback that arrives after its
// entry was erased finds nothing, instead of following a dangling pointer.
std::map<std::uintptr_t, std::function<void()>>& clickTargets() {
  static std::map<std::uintptr_t, std::function<void()>> targets;
  return targets;
}

void onAction(void*, char*, void* userData) {
  const auto key = reinterpret_cast<std::uintptr_t>(userData);
  auto& targets = clickTargets();
  auto found = targets.find(key);
  if (found == targets.end()) return;
  // A copy: the entry stays for a further click, and the posted call still works if closeAll()
  // empties the table before it runs.
  auto click = found->second;
  // Back on the run loop, never inside GLib's dispatch.
  foundation::RunLoop::main().post(std::move(click));
}

}  // namespace

struct DesktopNotifier::Library {
  void* notify = nullptr;
  void* gobject = nullptr;
  void* glib = nullptr;
  int (*init)(const char*) = nullptr;
  void (*uninit)() = nullptr;
  void* (*create)(const char*, const char*, const char*) = nullptr;
  void (*addAction)(void*, const char*, const char*, ActionCallback, void*, void (*)(void*)) = nullptr;
  int (*show)(void*, void**) = nullptr;
  int (*close)(void*, void**) = nullptr;
  void (*unref)(void*) = nullptr;
  int (*iterate)(void*, int) = nullptr;
  // One reference is held for each entry, given back by closeAll() or the destructor.
  std::vector<void*> shown;
  std::shared_ptr<foundation::Timer> pump;
  std::uintptr_t nextClick = 1;

  ~Library() {
    // The timer's function holds a raw pointer to this object, so it has to stop before anything
    // else goes.
    if (pump) pump->invalidate();
    for (void* notification : shown) unref(notification);
    // Null when open() gave up before looking it up; it is also the one function open() does not
    // insist on.
    if (uninit) uninit();
    // The libraries stay loaded: GLib keeps threads and type data for the life of the process.
  }
};

std::unique_ptr<DesktopNotifier> DesktopNotifier::open(const std::string& applicationName) {
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (!bus || !*bus) return nullptr;
  auto library = std::make_unique<Library>();
  library->notify = ::dlopen("libnotify.so.4", RTLD_NOW | RTLD_LOCAL);
  if (!library->notify) return nullptr;
  library->gobject = ::dlopen("libgobject-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
  library->glib = ::dlopen("libglib-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
  if (!library->gobject || !library->glib) return nullptr;
  auto symbol = [](void* handle, const char* name) { return ::dlsym(handle, name); };
  library->init = reinterpret_cast<int (*)(const char*)>(symbol(library->notify, "notify_init"));
  library->uninit = reinterpret_cast<void (*)()>(symbol(library->notify, "notify_uninit"));
  library->create =
      reinterpret_cast<void* (*)(const char*, const char*, const char*)>(symbol(library->notify, "notify_notification_new"));
  library->addAction = reinterpret_cast<void (*)(void*, const char*, const char*, ActionCallback, void*, void (*)(void*))>(
      symbol(library->notify, "notify_notification_add_action"));
  library->show = reinterpret_cast<int (*)(void*, void**)>(symbol(library->notify, "notify_notification_show"));
  library->close = reinterpret_cast<int (*)(void*, void**)>(symbol(library->notify, "notify_notification_close"));
  library->unref = reinterpret_cast<void (*)(void*)>(symbol(library->gobject, "g_object_unref"));
  library->iterate = reinterpret_cast<int (*)(void*, int)>(symbol(library->glib, "g_main_context_iteration"));
  if (!library->init || !library->create || !library->addAction || !library->show || !library->close ||
      !library->unref || !library->iterate) {
    return nullptr;
  }
  // Init comes before any notification is created. On this and the earlier failures the
  // half-filled Library is destroyed on return.
  if (!library->init(applicationName.c_str())) return nullptr;
  return std::make_unique<DesktopNotifier>(std::move(library));
}

DesktopNotifier::DesktopNotifier(std::unique_ptr<Library> library) : library_(std::move(library)) {}

// Defined here, where Library is a complete type, as the unique_ptr needs that to delete it.
DesktopNotifier::~DesktopNotifier() = default;

bool DesktopNotifier::show(const std::string& summary, const std::string& body, std::function<void()> onClick) {
  void* notification = library_->create(summary.c_str(), body.empty() ? nullptr : body.c_str(), nullptr);
  if (!notification) return false;
  const std::uintptr_t key = library_->nextClick++;
  // Registered before the notification is shown, so a click can't come ahead of its target; a
  // failed show takes the entry out again.
  clickTargets()[key] = std::move(onClick);
  library_->addAction(notification, "default", "Open", onAction, reinterpret_cast<void*>(key), nullptr);
  if (!library_->show(notification, nullptr)) {
    library_->unref(notification);
    clickTargets().erase(key);
    return false;
  }
  library_->shown.push_back(notification);
  if (!library_->pump) {
    Library* lib = library_.get();
    library_->pump = foundation::RunLoop::main().scheduleTimer(
        kPumpInterval, true,
        [lib](foundation::Timer&) {
          // The 0 keeps GLib from blocking the run loop. The loop ends as soon as nothing was
          // dispatched, and at 16 turns at the latest: with four ticks a second, at most 64 a
          // second.
          for (int i = 0; i < 16 && lib->iterate(nullptr, 0); ++i) {
          }
        },
        foundation::kCommonModes);
  }
  return true;
}

// After this no click reaches its function unless it was already posted, and the next successful
// show() starts a new timer.
void DesktopNotifier::closeAll() {
  for (void* notification : library_->shown) {
    library_->close(notification, nullptr);
    library_->unref(notification);
  }
  library_->shown.clear();
  clickTargets().clear();
  if (library_->pump) {
    library_->pump->invalidate();
    library_->pump.reset();
  }
}

}  // namespace services
