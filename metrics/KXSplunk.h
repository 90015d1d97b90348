#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "metrics/KXMetricsProtocols.h"

// The log producer: turns log lines into "log-mobile" records for the log service, stamped with
// the facade's current session, page and user.
class KXSplunk : public std::enable_shared_from_this<KXSplunk> {
 public:
  static std::shared_ptr<KXSplunk> initWithFileManager(std::weak_ptr<KXFileManagerProtocol> fileManager,
                                                       std::weak_ptr<KXCommonParametersProtocol> commonParametersDelegate,
                                                       std::weak_ptr<KXMetricsIDGeneratorProtocol> idGenerator,
                                                       std::weak_ptr<KXEventNamePrefixProtocol> eventNamePrefixProtocol);
  // Nothing (with a debug warning) before the library has been initialised.
  static std::shared_ptr<KXSplunk> sharedInstance();
  static void clearSharedInstance();

  // One log-mobile record. The message is written with credentials and personal URL query values
  // masked.
  static void recordLogWithMessage(const std::optional<std::string>& message, const std::optional<std::string>& logLevel,
                                   const std::optional<std::string>& file, const std::optional<std::string>& methodName);
  static void recordLog(const std::optional<foundation::Json>& record, bool addCommonParametersDictionary);
  static void recordError(const std::optional<foundation::Json>& record, bool addCommonParametersDictionary);

  // The common map with `dictionary`'s entries laid over it.
  foundation::Json addDefaultKeysToDictionary(const foundation::Json& dictionary);
  // "session", "page" and "user" of the facade, each only when present.
  foundation::Json commonDictionary();
  void updateIdGenerator(std::weak_ptr<KXMetricsIDGeneratorProtocol> generator);

  KXSplunk(std::weak_ptr<KXFileManagerProtocol> fileManager, std::weak_ptr<KXCommonParametersProtocol> delegate,
           std::weak_ptr<KXMetricsIDGeneratorProtocol> idGenerator,
           std::weak_ptr<KXEventNamePrefixProtocol> eventNamePrefixDelegate);

 private:
  std::mutex mutex_;
  std::weak_ptr<KXCommonParametersProtocol> delegate_;
  std::weak_ptr<KXFileManagerProtocol> fileManager_;
  std::weak_ptr<KXMetricsIDGeneratorProtocol> idGenerator_;
  std::weak_ptr<KXEventNamePrefixProtocol> eventNamePrefixDelegate_;
};
