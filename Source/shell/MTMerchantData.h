#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

// The one place that forgets what belongs to the merchant in use. Whatever holds a merchant's
// data (stored counts and badges, dashboard boxes, caches, the data of open screens, the place)
// registers how to clear it; a logout and a change of merchant run every clearing, in the order
// registered, before anyone hears of the change, so nothing of the previous business is shown
// or counted for the next one, and what reloads on the change asks for the new one's figures.
class MTMerchantData {
 public:
  using Clear = std::function<void()>;

  // Removes its clearing when it goes. Move-only.
  class Registration {
   public:
    Registration() = default;
    Registration(Registration&& other) noexcept : id_(other.id_) { other.id_ = 0; }
    Registration& operator=(Registration&& other) noexcept;
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;
    ~Registration();
    bool valid() const { return id_ != 0; }

   private:
    friend class MTMerchantData;
    explicit Registration(std::uint64_t id) : id_(id) {}
    std::uint64_t id_ = 0;
  };

  static MTMerchantData& shared();
  ~MTMerchantData();

  // The clearing runs at every logout and change of merchant while the registration lives. The
  // name is for the log.
  [[nodiscard]] Registration add(std::string name, Clear clear);
  // Runs every clearing (the notification manager calls it before it posts a logout or a change
  // of merchant). A clearing that registers or removes others meanwhile is allowed.
  void clearAll();
  std::size_t count() const { return clears_.size(); }
  // Grows at every clearing: an answer asked for under another value belongs to a merchant (or
  // a login) that is no longer in use.
  std::uint64_t generation() const { return generation_; }

 private:
  MTMerchantData();
  void remove(std::uint64_t id);

  struct Entry {
    std::string name;
    Clear clear;
  };
  std::map<std::uint64_t, Entry> clears_;
  std::uint64_t next_ = 1;
  std::uint64_t generation_ = 0;
};
