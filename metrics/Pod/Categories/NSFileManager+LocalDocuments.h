#pragma once

#include <string>

// The user's caches and documents directories (looked up once), and a search of the documents
// tree.
class NSFileManagerLocalDocuments {
 public:
  static std::string localCacheDirectoryPath();
  static std::string localDocumentsDirectoryPath();
  // Whether any item under the documents directory, at any depth, has exactly this relative path.
  static bool localDirectoryContainsPlist(const std::string& relativePath);
};
