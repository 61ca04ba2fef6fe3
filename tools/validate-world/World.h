// The data folder being checked: turns the paths the game's files hold (relative to the data
// folder, "./model/rock/rock.mdl", "\" or "/" separators, as the tool and the game open them
// from their working directory) into files to read and into the names reports show.
#pragma once

#include <string>
#include <string_view>

class World {
 public:
  // `root` is the data folder as given on the command line.
  explicit World(std::string root);

  // The file a data path names, as the readers open it: the data folder, "/", the path (an
  // absolute path stays as it is).
  std::u16string Resolve(std::u16string_view dataPath) const;

  // A data path as reports show it: relative to the data folder, "/" separators, without "./",
  // "." and ".." steps or a closing "/". Two spellings of one file give the same name.
  static std::string Display(std::u16string_view dataPath);

  // A path Resolve made (or one built from it, such as a model's folder and a texture name)
  // shown the same way.
  std::string DisplayResolved(std::u16string_view path) const;

  // `text` with every mention of the data folder's own path cut out, so that reader messages
  // name files the way reports do.
  std::string WithoutRoot(std::string text) const;

  const std::string& Root() const { return root_; }

 private:
  std::string root_;
  std::u16string root16_;
};

enum class FileState { kRegular, kMissing, kNotRegular };

struct FileStatus {
  FileState state = FileState::kMissing;
  std::string reason;  // for kMissing and kNotRegular: what stat said ("no such file", "a folder")
};

// What is at `path` (UTF-16, "\" or "/"): a regular file, nothing, or something the readers
// must not open (a folder, a pipe, a device). Never opens the file.
FileStatus StatFile(std::u16string_view path);

// A file name with A to Z made lower case, as a file system that ignores case compares names.
std::string AsciiLower(std::string text);

// For a missing file: the name of a file beside it that differs only in letter case (the game
// runs on a file system that ignores case, this machine's does not), or empty.
std::string SameNameInOtherCase(std::u16string_view path);

// The text of a missing or unusable file's status for a message: "does not exist",
// "is a folder, not a file" ...; adds the other-case hint when there is one.
std::string DescribeUnusable(std::u16string_view path, const FileStatus& status);
