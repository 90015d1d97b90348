#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Source/backend/KVAPI.h"
#include "Source/backend/KVRequestDoor.h"
#include "Source/backend/KVVoucherAPIClient.h"
#include "Source/backend/model/KVVoucher.h"
#include "Source/redemption/KVRedemptionControllerDelegate.h"
#include "Source/tracking/Tracking.h"
#include "Source/shell/KVApplicationBlock.h"
#include "Source/shell/KVBasicStore.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/shell/NSDateAddon.h"
#include "Source/uikit/Alert.h"
#include "Source/uikit/KXProgressHUD.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Interaction.h"
#include "sandbox/routes/MerchantScope.h"
#include "tests/support/FeatureSandboxFixture.h"
#include "tests/support/RaiseBlock.h"

using feature_testing::RecordingGA;
using feature_testing::TrackedEvent;

// What the redemption controller told its delegate, in order.
class RecordingControllerDelegate : public KVRedemptionControllerDelegate {
 public:
  struct Call {
    std::string kind;  // "validated", "redeemed", "failValidate", "failRedeem"
    std::shared_ptr<KVVoucher> voucher;
    std::optional<foundation::DomainError> error;
  };

  void didValidateVoucher(const std::shared_ptr<KVVoucher>& voucher) override { calls.push_back({"validated", voucher, {}}); }
  void didRedeemVoucher(const std::shared_ptr<KVVoucher>& voucher) override { calls.push_back({"redeemed", voucher, {}}); }
  void didFailValidateVoucher(const std::shared_ptr<KVVoucher>& voucher, const foundation::DomainError& error) override {
    calls.push_back({"failValidate", voucher, error});
  }
  void didFailRedeemVoucher(const std::shared_ptr<KVVoucher>& voucher, const foundation::DomainError& error) override {
    calls.push_back({"failRedeem", voucher, error});
  }

  std::vector<Call> calls;
};

// A voucher of the redemption table, on the US back end (the owner's) or the EMEA one
// (Lindenhof's), with the requests that redeem it and that look its record up.
struct TableVoucher {
  bool emea;
  std::string code;
  std::string uuid;  // US only
  std::string redemptionPath() const {
    return emea ? std::string("v2/DE/merchants/20001/redemptions_multi")
                : "v2/merchant_vouchers/vouchers/" + uuid + "/redemption";
  }
  std::string lookUpMethod() const { return emea ? "POST" : "GET"; }
  std::string lookUpPath() const {
    return emea ? std::string("v2/DE/merchants/20001/verifications_multi") : std::string("v2/merchant_vouchers");
  }
  // The look-up's answer as the record was before any redemption (a record not up to date yet).
  std::string staleLookUp() const {
    if (emea) {
      return foundation::Json{{"verificationStatusList",
                               foundation::Json::array({{{"securityCode", code},
                                                         {"merchantVoucherStatus", "REDEEMABLE"},
                                                         {"dealId", "70415"},
                                                         {"dealUuid", "c3f6e4f2-7d90-4e33-9f5c-000000002104"},
                                                         {"dealOptionUuid", "3e9d4051-af77-4c3d-b154-000005210041"},
                                                         {"divisionId", "berlin"}}})}}
          .dump();
    }
    const foundation::Json voucher = {
        {"uuid", uuid},
        {"details",
         {{"publicRedemptionCode", {{"code", code}}},
          {"redemption", {{"status", "redeemable"}, {"currencyCode", "USD"}}},
          {"merchantRedeemable", {{"isRedeemable", true}, {"redeemed", false}}}}},
        {"customer", {{"firstName", "Maria"}, {"lastName", "Lopez"}}},
        {"deal",
         {{"id", "a1f4c2d0-5b7e-4c11-9d3a-000000000101"}, {"merchandisingProduct", {{"id", "401011"}}}}}};
    return foundation::Json{{"vouchers", foundation::Json::array({voucher})}, {"pagination", {{"total", 1}}}}.dump();
  }
};

// The presses of the redemption table, each answered so that the answer cannot tell.
enum class TablePress {
  kAnotherCounter,       // 504 before the back end; another counter redeems while the look-up is pending
  kStaleThenOwn,         // 504 after the back end redeemed; the look-up reads the record as it was
                         // before ("Not redeemed"), and the merchant presses again (409)
  kOwnAnsweredLate,      // 504 after the back end redeemed
  kOwnAtSharedLocation,  // the same, with a location text the merchant stored (other devices may too)
  kOwnAnswerLost,        // the connection closed after the back end redeemed
  kOwnLongBefore,        // this device redeemed the voucher a day before and the read missed it
                         // (a voucher presented again); 504 before the back end
};
// What the merchant is told in the end: the redemption made; a voucher redeemed before (as the
// back end's refusal of a used voucher tells it); what the record holds, which cannot say whose.
enum class TableTold { kRedeemed, kAlreadyRedeemed, kUnclear };
struct TableCase {
  std::string name;
  TableVoucher voucher;
  TablePress press;
  TableTold told;
  // Seconds the back end's clock is from the device's (negative: behind).
  double backEndClock = 0;
  // Seconds of the manual clock from the read that found the voucher not redeemed to the press.
  double readBeforePress = 0;
  // Seconds that the Date of that read, and of the look-up after the press, run from the clock
  // that stamps the record (one node of the back end apart from another); or the look-up's Date
  // as this text (a wrong one).
  double readDateApart = 0;
  double lookUpDateApart = 0;
  std::string lookUpDate = {};
  // Seconds this machine's wall clock steps by between the press and the look-up's answer.
  double wallClockStep = 0;
  // Seconds before the press that another counter redeems, by the back end's clock.
  std::int64_t anotherCounterBeforePress = 6;
};

// Another counter redeems 6 s before the press, after the read that found the voucher not
// redeemed (which comes kAnotherCounterRead before the press).
inline constexpr double kAnotherCounterRead = 10;

inline std::vector<TableCase> redemptionTable() {
  const TableVoucher us{false, "BDB-1001-REDM", "5a1f0c3e-0001-4b6e-8c1a-000001000101"};
  const TableVoucher emea{true, "LH3M8X2R", ""};
  return {
      {"US, another counter", us, TablePress::kAnotherCounter, TableTold::kAlreadyRedeemed, 0, kAnotherCounterRead},
      {"US, stale record then own", us, TablePress::kStaleThenOwn, TableTold::kRedeemed},
      {"US, own answered late", us, TablePress::kOwnAnsweredLate, TableTold::kRedeemed},
      {"US, own at a shared location", us, TablePress::kOwnAtSharedLocation, TableTold::kUnclear},
      // A date alone, within what the back end's clocks may disagree by: the merchant's own or not.
      {"EMEA, another counter", emea, TablePress::kAnotherCounter, TableTold::kUnclear, 0, kAnotherCounterRead},
      {"EMEA, stale record then own", emea, TablePress::kStaleThenOwn, TableTold::kUnclear},
      {"EMEA, own answered late", emea, TablePress::kOwnAnsweredLate, TableTold::kUnclear},
  };
}

// The merchant's own redemption while the back end's answers disagree on the time, or this
// machine's wall clock steps: never told as another's. US: this press's; EMEA, whose record holds
// a date alone: what the record holds. A record that names no device (EMEA, a location text other
// devices store too) is another counter's only when dated before the press by more than the back
// end's clocks may disagree: both Dates ahead of the record's clock make the merchant's own look
// a little before the press. Two placements of the press far apart (one Date wrong, ahead or
// behind) make a record this press's only when both say so. This device's redemption a day before
// is never this press's.
inline std::vector<TableCase> redemptionTableAcrossDates() {
  const TableVoucher us{false, "BDB-1001-REDM", "5a1f0c3e-0001-4b6e-8c1a-000001000101"};
  const TableVoucher emea{true, "LH3M8X2R", ""};
  const std::string in2100 = "Fri, 01 Jan 2100 00:00:00 GMT";
  const std::string in1970 = "Thu, 01 Jan 1970 00:00:00 GMT";
  std::vector<TableCase> rows;
  for (const auto& voucher : {us, emea}) {
    const std::string market = voucher.emea ? "EMEA, own, " : "US, own, ";
    // EMEA: a date alone, after the press; whose, the record cannot tell.
    const TableTold told = voucher.emea ? TableTold::kUnclear : TableTold::kRedeemed;
    const auto own = [&](const std::string& name) {
      return TableCase{market + name, voucher, TablePress::kOwnAnsweredLate, told};
    };
    for (const double ahead : {5.0, 30.0}) {
      auto row = own("the read's Date " + std::to_string(static_cast<int>(ahead)) + " s ahead");
      row.readDateApart = ahead;
      rows.push_back(row);
    }
    for (const double ahead : {4.0, 30.0}) {
      auto row = own("the look-up's Date " + std::to_string(static_cast<int>(ahead)) + " s ahead");
      row.lookUpDateApart = ahead;
      rows.push_back(row);
    }
    // One Date or the other is wrong: the record cannot say which.
    auto wrong = own("the look-up's Date in 2100");
    wrong.lookUpDate = in2100;
    wrong.told = TableTold::kUnclear;
    rows.push_back(wrong);
    // Both Dates ahead of the clock that stamps the record: the merchant's own redemption looks a
    // few seconds older than the press. US at a location text other devices store too.
    for (const auto& [ahead, read] : {std::pair{5.0, 10.0}, std::pair{30.0, 40.0}}) {
      auto row = own("both Dates " + std::to_string(static_cast<int>(ahead)) + " s ahead, the press " +
                     std::to_string(static_cast<int>(read)) + " s after the read");
      if (!voucher.emea) row.press = TablePress::kOwnAtSharedLocation;
      row.told = TableTold::kUnclear;
      row.readDateApart = ahead;
      row.lookUpDateApart = ahead;
      row.readBeforePress = read;
      rows.push_back(row);
    }
    auto agreeing = own("both Dates 30 s behind, the press 10 s after the read");
    agreeing.readDateApart = -30;
    agreeing.lookUpDateApart = -30;
    agreeing.readBeforePress = 10;
    rows.push_back(agreeing);
    for (const double step : {-60.0, 60.0}) {
      auto row = own(std::string("the wall clock stepped ") + (step < 0 ? "back" : "forward") + " 60 s");
      row.wallClockStep = step;
      rows.push_back(row);
    }
    auto behind = own("the back end's clock 60 s behind");
    behind.backEndClock = -60;
    rows.push_back(behind);
    const std::string place = voucher.emea ? "EMEA" : "US";
    // US: another device's location text says whose, whenever it is dated.
    rows.push_back({place + ", another counter 6 s before the press", voucher, TablePress::kAnotherCounter,
                    voucher.emea ? TableTold::kUnclear : TableTold::kAlreadyRedeemed, 0, kAnotherCounterRead});
    TableCase longBefore{place + ", another counter 11 min before the press", voucher, TablePress::kAnotherCounter,
                         TableTold::kAlreadyRedeemed, 0, 720};
    longBefore.anotherCounterBeforePress = 660;
    rows.push_back(longBefore);
    rows.push_back({place + ", this device a day before", voucher, TablePress::kOwnLongBefore,
                    TableTold::kAlreadyRedeemed});
    // The look-up's Date wrong in the past: the record looks dated after the press by it alone.
    TableCase twoDaysBehind{place + ", this device a day before, the look-up's Date two days behind", voucher,
                            TablePress::kOwnLongBefore, TableTold::kUnclear};
    twoDaysBehind.lookUpDateApart = -2 * 86400;
    rows.push_back(twoDaysBehind);
    TableCase epoch{place + ", this device a day before, the look-up's Date in 1970", voucher,
                    TablePress::kOwnLongBefore, TableTold::kUnclear};
    epoch.lookUpDate = in1970;
    rows.push_back(epoch);
  }
  return rows;
}

// What "Check this redemption" says of the table's record dated `at`: EMEA, its date alone; US, a
// location text other devices store too, or this device's text with the back end's times not
// agreeing.
inline std::string unclearMessage(const TableCase& c, const foundation::Date& at) {
  const std::string when = NSDateAddon::localeDateTimeString(at);
  if (c.voucher.emea) return KVLocalizedFormat("redemption_record_unclear_date_message", {when});
  const std::string through = KVLocalizedString("redemption_by_merchant_app");
  if (c.press == TablePress::kOwnAtSharedLocation) {
    return KVLocalizedFormat("redemption_record_unclear_message", {when, through, "Front desk"});
  }
  return KVLocalizedFormat("redemption_record_unclear_times_message", {when, through});
}

// The table's presses with the back end's clock behind and ahead of the device's: whose
// redemption the record holds never depends on the two clocks agreeing. The US rows first (a
// login on the EMEA back end stays there).
inline std::vector<TableCase> redemptionTableAcrossClocks() {
  std::vector<TableCase> us;
  std::vector<TableCase> emea;
  for (auto& c : redemptionTable()) (c.voucher.emea ? emea : us).push_back(c);
  const TableVoucher usVoucher{false, "BDB-1001-REDM", "5a1f0c3e-0001-4b6e-8c1a-000001000101"};
  const TableVoucher emeaVoucher{true, "LH3M8X2R", ""};
  for (const double offset : {-3.0, -60.0, -600.0, 30.0, 600.0}) {
    const std::string clock = ", back end " + std::to_string(static_cast<int>(offset)) + " s";
    us.push_back({"US, own answered late" + clock, usVoucher, TablePress::kOwnAnsweredLate, TableTold::kRedeemed, offset});
    us.push_back({"US, own answer lost" + clock, usVoucher, TablePress::kOwnAnswerLost, TableTold::kRedeemed, offset});
    us.push_back({"US, another counter" + clock, usVoucher, TablePress::kAnotherCounter, TableTold::kAlreadyRedeemed,
                  offset, kAnotherCounterRead});
    emea.push_back({"EMEA, own answer lost" + clock, emeaVoucher, TablePress::kOwnAnswerLost, TableTold::kUnclear, offset});
    emea.push_back({"EMEA, another counter" + clock, emeaVoucher, TablePress::kAnotherCounter, TableTold::kUnclear,
                    offset, kAnotherCounterRead});
  }
  for (auto& c : redemptionTableAcrossDates()) (c.voucher.emea ? emea : us).push_back(c);
  us.insert(us.end(), emea.begin(), emea.end());
  return us;
}

// The sandbox with a logged-in merchant, and the tracking hub writing analytics events down.
class RedemptionSandboxTest : public FeatureSandboxFixture {
 protected:
  void SetUp() override {
    FeatureSandboxFixture::SetUp();
    recordTracking(false);
  }
  void TearDown() override {
    foundation::Log::resetSink();
    FeatureSandboxFixture::TearDown();
    backEndClockFollows() = false;
    backEndClockOffset() = 0;
    sandbox::useSystemClock();
  }

  // The manual clock started at the real time, and the back end's clock kept reading what it
  // reads from then on (backEndClockOffset() apart): the tests move the manual clock ahead of the
  // real one, and the two clocks still run at one rate, as a device's and a back end's do.
  static void startDeviceAndBackEndClocksAtNow() {
    startManualClockAtNow();
    backEndClockFollows() = true;
    keepBackEndClockWithDevice();
  }
  static bool& backEndClockFollows() {
    static bool follows = false;
    return follows;
  }
  // Seconds the back end's clock is from the device's (negative: behind), kept as the manual
  // clock moves on.
  static double& backEndClockOffset() {
    static double offset = 0;
    return offset;
  }
  static void runBackEndClockFromDevice(double seconds) {
    backEndClockOffset() = seconds;
    if (backEndClockFollows() && foundation::RunLoop::main().isManualClock()) {
      keepBackEndClockWithDevice();
    } else {
      setBackEndClockOffset(seconds);
    }
  }
  static void keepBackEndClockWithDevice() {
    if (!backEndClockFollows() || !foundation::RunLoop::main().isManualClock()) return;
    setBackEndClockOffset(backEndClockOffset());
  }
  static void settle(double seconds = 1.0) {
    FeatureSandboxFixture::settle(seconds);
    keepBackEndClockWithDevice();
  }
  void answer(const std::function<bool()>& done) {
    ASSERT_TRUE(waitFor(done)) << "no answer came";
    settle();
  }
  // Runs the loop until `done`, then lets late work run, so that a second answer would show.
  void settle(const std::function<bool()>& done) {
    ASSERT_TRUE(waitFor(done)) << "no answer came";
    foundation::RunLoop::main().drain();
  }

  // Every log line from now on.
  void captureLog() {
    foundation::Log::setSink([this](foundation::LogLevel, const std::string& line) { logLines_.push_back(line); });
  }
  // Neither a log line nor a tracking record mentions the text.
  void expectNowhere(const std::string& text) {
    for (const auto& line : logLines_) EXPECT_EQ(line.find(text), std::string::npos) << line;
    for (const auto& event : ga_->events) {
      EXPECT_EQ(event.label.value_or("").find(text), std::string::npos);
      EXPECT_EQ(event.action.find(text), std::string::npos);
    }
  }

  // The voucher redeemable again at the back end, as the demo data have it, for the next row.
  static void redeemableAgain(const TableVoucher& voucher) {
    sandbox().data().update([&](foundation::Json& data) {
      for (auto& entry : data[voucher.emea ? "emeaVouchers" : "vouchers"]) {
        if (voucher.emea && entry.value("securityCode", "") == voucher.code) {
          entry["status"] = "REDEEMABLE";
          entry.erase("usageDate");
          entry.erase("redemption");
        } else if (!voucher.emea && entry.value("uuid", "") == voucher.uuid) {
          entry["redemption"] = {{"status", "redeemable"}};
        }
      }
    });
  }
  // Another counter of the same merchant redeems the voucher at the back end, at `unixAt`: US
  // through the merchant app on another device, EMEA with its own location.
  static void anotherCounterRedeems(const TableVoucher& voucher, std::int64_t unixAt) {
    sandbox().data().update([&](foundation::Json& data) {
      for (auto& entry : data[voucher.emea ? "emeaVouchers" : "vouchers"]) {
        if (voucher.emea && entry.value("securityCode", "") == voucher.code) {
          entry["status"] = "ALREADY_REDEEMED";
          entry["usageDate"] = sandbox::formatZ(unixAt);
          entry["redemption"] = {{"location", "other counter"}};
        } else if (!voucher.emea && entry.value("uuid", "") == voucher.uuid) {
          entry["redemption"] = {{"status", "redeemed"},
                                 {"redeemedAt", sandbox::formatZ(unixAt)},
                                 {"sourceType", "merchant-mobile"},
                                 {"location", "merchant-ios-OTHER-COUNTER"},
                                 {"deviceId", "OTHER-COUNTER"}};
        }
      }
    });
  }
  // Before the table's voucher is read: the Date that read's answer carries.
  static void scriptRead(const TableCase& c) {
    if (c.readDateApart != 0) {
      sandbox().script(c.voucher.lookUpMethod(), c.voucher.lookUpPath(), sandbox::Fault::datedApart(c.readDateApart));
    }
  }
  // From the read to the press: the merchant takes the time the case says.
  static void untilThePress(const TableCase& c) {
    if (c.readBeforePress > 0) settle(c.readBeforePress);
  }
  // Just after the press, before its answers come: this machine's wall clock steps (an NTP
  // correction), the back end's does not.
  static void afterThePress(const TableCase& c) {
    if (c.wallClockStep != 0) foundation::RunLoop::main().stepWallClock(c.wallClockStep);
  }
  // The faults of the table's first press, and the location text it sends, set before it.
  static void scriptFirstPress(const TableCase& c) {
    const TableVoucher& v = c.voucher;
    if (c.lookUpDateApart != 0) {
      sandbox().script(v.lookUpMethod(), v.lookUpPath(), sandbox::Fault::datedApart(c.lookUpDateApart));
    } else if (!c.lookUpDate.empty()) {
      sandbox().script(v.lookUpMethod(), v.lookUpPath(), sandbox::Fault::datedAs(c.lookUpDate));
    }
    switch (c.press) {
      case TablePress::kAnotherCounter:
        sandbox().script("POST", v.redemptionPath(), sandbox::Fault::withStatus(504));
        // Long enough for another counter to act before the look-up reads the record.
        sandbox().script(v.lookUpMethod(), v.lookUpPath(), sandbox::Fault::delay(1.0));
        break;
      case TablePress::kStaleThenOwn:
        sandbox().script("POST", v.redemptionPath(), sandbox::Fault::statusAfterHandling(504));
        sandbox().script(v.lookUpMethod(), v.lookUpPath(), sandbox::Fault::withStatus(200, v.staleLookUp()));
        break;
      case TablePress::kOwnAnsweredLate:
      case TablePress::kOwnAtSharedLocation:
        sandbox().script("POST", v.redemptionPath(), sandbox::Fault::statusAfterHandling(504));
        break;
      case TablePress::kOwnAnswerLost:
        sandbox().script("POST", v.redemptionPath(), sandbox::Fault::dropAfterHandling());
        break;
      case TablePress::kOwnLongBefore:
        thisDeviceRedeemed(v, sandbox::nowSeconds() - 86400);
        sandbox().script("POST", v.redemptionPath(), sandbox::Fault::withStatus(504));
        break;
    }
    KVBasicStore::setNilString(c.press == TablePress::kOwnAtSharedLocation ? std::optional<std::string>("Front desk")
                                                                           : std::nullopt,
                               kRedemptionLocation);
  }
  // This device redeemed the voucher at `unixAt`, at the location text it sends.
  static void thisDeviceRedeemed(const TableVoucher& voucher, std::int64_t unixAt) {
    const std::string location = KVAPI::voucherClient()->deviceLocation();
    sandbox().data().update([&](foundation::Json& data) {
      for (auto& entry : data[voucher.emea ? "emeaVouchers" : "vouchers"]) {
        if (voucher.emea && entry.value("securityCode", "") == voucher.code) {
          entry["status"] = "ALREADY_REDEEMED";
          entry["usageDate"] = sandbox::formatZ(unixAt);
          entry["redemption"] = {{"location", location}};
        } else if (!voucher.emea && entry.value("uuid", "") == voucher.uuid) {
          entry["redemption"] = {{"status", "redeemed"},
                                 {"redeemedAt", sandbox::formatZ(unixAt)},
                                 {"sourceType", "merchant-mobile"},
                                 {"location", location}};
        }
      }
    });
  }
  // Once the first press is on its way: another counter redeems while the look-up is pending,
  // dated the case's seconds before the press and after the read that found the voucher
  // not redeemed, by the back end's clock. When the redemption the record holds before the press
  // was made (another counter's, this device's long before); nothing for the other presses.
  std::optional<foundation::Date> whileLookUpPending(const TableCase& c) {
    if (c.press == TablePress::kOwnLongBefore) return redemptionHeld(c.voucher).at;
    if (c.press != TablePress::kAnotherCounter) return std::nullopt;
    const TableVoucher& v = c.voucher;
    EXPECT_TRUE(waitFor([&] { return !sandbox().requests(v.lookUpMethod(), v.lookUpPath()).empty(); }));
    const std::int64_t at = sandbox::nowSeconds() - c.anotherCounterBeforePress;
    anotherCounterRedeems(v, at);
    return foundation::Date::fromTimeIntervalSince1970(static_cast<double>(at));
  }
  // The location text a redemption request sent.
  static std::string locationSent(const TableVoucher& voucher, const sandbox::RecordedRequest& request) {
    const auto body = foundation::Json::parse(request.body, nullptr, false);
    if (voucher.emea) return body.is_array() && !body.empty() ? body[0].value("location", "") : std::string();
    return body.is_object() ? body.value("notes", "") : std::string();
  }

  // The redemption the back end holds of a voucher (it holds one at most).
  struct HeldRedemption {
    bool held = false;
    std::string location;
    std::optional<foundation::Date> at;
  };
  static HeldRedemption redemptionHeld(const TableVoucher& voucher) {
    HeldRedemption found;
    sandbox().data().read([&](const foundation::Json& data) {
      for (const auto& entry : data.value(voucher.emea ? "emeaVouchers" : "vouchers", foundation::Json::array())) {
        const foundation::Json redemption = entry.value("redemption", foundation::Json::object());
        std::optional<std::int64_t> at;
        if (voucher.emea && entry.value("securityCode", "") == voucher.code) {
          found.held = entry.value("status", "") == "ALREADY_REDEEMED";
          at = sandbox::parseZ(entry.value("usageDate", ""));
        } else if (!voucher.emea && entry.value("uuid", "") == voucher.uuid) {
          found.held = redemption.value("status", "") == "redeemed";
          at = sandbox::parseZ(redemption.value("redeemedAt", ""));
        } else {
          continue;
        }
        found.location = redemption.value("location", "");
        if (at) found.at = foundation::Date::fromTimeIntervalSince1970(static_cast<double>(*at));
      }
    });
    return found;
  }

  // Requests other than the logins' token requests.
  std::size_t clientRequestCount() const {
    std::size_t count = 0;
    for (const auto& request : sandbox().requests()) {
      if (request.path.find("oauth/access_token") == std::string::npos) ++count;
    }
    return count;
  }

  // Look-ups of the record of the US voucher with this code (its read by code).
  static std::size_t recordLookUps(const std::string& code) {
    std::size_t count = 0;
    for (const auto& request : sandbox().requests("GET", "v2/merchant_vouchers")) {
      count += request.queryValue("redemption_code") == code;
    }
    return count;
  }

  // Called right after a press whose request has left (nothing waits at the door yet): the
  // required update comes up while that request is out, its answer is read under the block, and
  // the look-up of the record it calls for waits at the door. Runs until `sent` holds (the request
  // reached the stand-in) and the look-up waits there, then keeps the block up for `seconds` of
  // the manual clock, a second at a time, the loop running: nothing may be told of the press
  // meanwhile (the block alone is shown, no alert waits behind it, the progress stays and
  // `waiting` holds), and no look-up (`lookUps`) may go out. The block stays up.
  void holdABlockOverTheLookUp(double seconds, const std::function<bool()>& sent,
                               const std::function<std::size_t()>& lookUps, const std::function<bool()>& waiting) {
    ASSERT_EQ(KVRequestDoor::heldCount(), 0u) << "the press's request left before the block";
    const auto block = raiseBlock(KVApplicationBlock::Kind::requiredUpdate);
    ASSERT_TRUE(block);
    ASSERT_TRUE(waitFor([&] { return sent() && KVRequestDoor::heldCount() == 1; }))
        << "the request reached the stand-in: " << sent() << "; waiting at the door: " << KVRequestDoor::heldCount();
    std::optional<double> toldAt;
    for (double held = 1; held <= seconds; ++held) {
      settle(1);
      const bool nothingTold = ui::Interaction::visibleAlert() == block->controller() &&
                               Alert::numberOfWaitingAlerts() == 0 && KXProgressHUD::isVisible() && waiting();
      if (!nothingTold && !toldAt) toldAt = held;
    }
    EXPECT_FALSE(toldAt) << "told " << toldAt.value_or(0) << " s into the block, while its look-up still waited";
    EXPECT_EQ(lookUps(), 0u) << "looked up under the block";
    EXPECT_EQ(KVRequestDoor::heldCount(), 1u) << "the look-up waits at the door";
  }
  // The block lifted: the look-up that waited goes, once. The clock stays: what the answer shows
  // for a while (a flash) is seen from its start.
  void liftTheBlock() {
    ASSERT_TRUE(KVApplicationBlock::lift(KVApplicationBlock::Kind::requiredUpdate));
    foundation::RunLoop::main().drain();
    ui::Interaction::layout();
  }

  std::vector<std::string> logLines_;
};
