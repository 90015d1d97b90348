/*
 * Holds a subject and a content text, both replaceable after construction.
 */
#pragma once

#include <string>

// What a marketplace message's pop-up shows.
class KVMessageDO {
 public:
  // Both strings are taken by value and moved in, so the object owns its texts.
  KVMessageDO(std::string subject, std::string content) : subject_(std::move(subject)), content_(std::move(content)) {}
  const std::string& subject() const { return subject_; }
  void setSubject(std::string subject) { subject_ = std::move(subject); }
  const std::string& content() const { return content_; }
  void setContent(std::string content) { content_ = std::move(content); }

 private:
  std::string subject_;
  std::string content_;
};
