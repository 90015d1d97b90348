/*
 * Each directory is looked up on first use and kept in a function static for the life of the
 * process, so a later change of location is not noticed; the search uses the kept path.
 */
#include "metrics/Pod/Categories/NSFileManager+LocalDocuments.h"

#include "platform/foundation/Files.h"

std::string NSFileManagerLocalDocuments::localCacheDirectoryPath() {
  static const std::string path = foundation::Files::cachesDirectory().string();
  return path;
}

std::string NSFileManagerLocalDocuments::localDocumentsDirectoryPath() {
  static const std::string path = foundation::Files::documentsDirectory().string();
  return path;
}

bool NSFileManagerLocalDocuments::localDirectoryContainsPlist(const std::string& relativePath) {
  return foundation::Files::findRelativePath(localDocumentsDirectoryPath(), relativePath).has_value();
}
