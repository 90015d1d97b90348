#include "sandbox/routes/MerchantScope.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "sandbox/Call.h"
#include "sandbox/DemoData.h"
#include "sandbox/Reply.h"
#include "sandbox/Text.h"

namespace sandbox {

using foundation::Json;

namespace {

std::optional<Json> checked(Call& call, Reply& reply, std::optional<Json> merchant,
                            const Market& market) {
  if (!merchant || !inMarket(*merchant, market)) {
    reply.error(404, "merchant_not_found");
    return std::nullopt;
  }
  if (!mayActFor(call, reply, *merchant, market)) return std::nullopt;
  return merchant;
}

}  // namespace

bool inMarket(const Json& merchant, const Market& market) {
  const std::string region = textAt(merchant, "region");
  if (!market.emea) return region == "US";
  return region == "EMEA" && equalsIgnoringCase(textAt(merchant, "apiCountryCode"), market.country);
}

std::string textAt(const Json& object, const char* key) {
  if (!object.is_object()) return {};
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool userOfMarket(Call& call, Reply& reply, const Market& market) {
  if (!call.hasGrant()) {
    reply.error(401, "unauthorized");
    return false;
  }
  if (textAt(call.grant().user, "region") != (market.emea ? "EMEA" : "US")) {
    reply.error(401, "unauthorized", "invalid access token");
    return false;
  }
  return true;
}

bool mayActFor(Call& call, Reply& reply, const Json& merchant, const Market& market) {
  if (!userOfMarket(call, reply, market)) return false;
  if (!call.grant().allowsMerchant(merchant)) {
    reply.error(403, "forbidden", "the user may not act for this merchant");
    return false;
  }
  return true;
}

std::optional<Json> merchantByUuid(Call& call, Reply& reply, const std::string& uuid,
                                   const Market& market) {
  return checked(call, reply, call.data().merchantWithUuid(uuid), market);
}

std::optional<Json> merchantById(Call& call, Reply& reply, const std::string& id,
                                 const Market& market) {
  return checked(call, reply, call.data().merchantWithId(id), market);
}

std::int64_t nowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::optional<std::int64_t> parseZTime(const std::string& text) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  char tail = 0;
  int consumed = 0;
  if (text.size() != 20 ||
      std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c%n", &year, &month, &day, &hour, &minute,
                  &second, &tail, &consumed) != 7 ||
      tail != 'Z' || consumed != 20) {
    return std::nullopt;
  }
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) {
    return std::nullopt;
  }
  std::tm parts{};
  parts.tm_year = year - 1900;
  parts.tm_mon = month - 1;
  parts.tm_mday = day;
  parts.tm_hour = hour;
  parts.tm_min = minute;
  parts.tm_sec = second;
  return static_cast<std::int64_t>(timegm(&parts));
}

std::string zTimeText(std::int64_t seconds) {
  const std::time_t time = static_cast<std::time_t>(seconds);
  std::tm parts{};
  gmtime_r(&time, &parts);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return buffer;
}

std::optional<std::int64_t> demoTime(const Json& value) {
  if (!value.is_string()) return std::nullopt;
  const std::string text = value.get<std::string>();
  if (text.rfind("now", 0) != 0) return parseZTime(text);
  if (text.size() == 3) return nowSeconds();
  long long amount = 0;
  char unit = 0;
  char sign = 0;
  int consumed = 0;
  if (std::sscanf(text.c_str() + 3, "%c%lld%c%n", &sign, &amount, &unit, &consumed) != 3 ||
      static_cast<std::size_t>(consumed) != text.size() - 3 || (sign != '-' && sign != '+')) {
    return std::nullopt;
  }
  long long scale = 0;
  switch (unit) {
    case 'd': scale = 86400; break;
    case 'h': scale = 3600; break;
    case 'm': scale = 60; break;
    default: return std::nullopt;
  }
  return nowSeconds() + (sign == '-' ? -amount : amount) * scale;
}

}  // namespace sandbox
