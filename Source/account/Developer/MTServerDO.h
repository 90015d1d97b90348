/*
 * Carries one server's identifier and URL from the model to the list. Neither string is checked
 * here, so an empty URL is stored as given.
 */
#pragma once

#include <memory>
#include <string>

// A back-end server as the developers' server list shows it.
class MTServerDO {
 public:
  MTServerDO(std::string identifier, std::string url) : identifier_(std::move(identifier)), url_(std::move(url)) {}
  static std::shared_ptr<MTServerDO> initServerWithIdentifier(const std::string& identifier, const std::string& url) {
    return std::make_shared<MTServerDO>(identifier, url);
  }
  const std::string& identifier() const { return identifier_; }
  const std::string& url() const { return url_; }

 private:
  std::string identifier_;
  std::string url_;
};
