#pragma once
// What content refers to while it is read: the assets (sprite sheets) its fields name. A scene load
// records what its own objects and the templates it takes use, so the assets of that scene alone can
// be kept in memory. A template read once and taken again from the library's cache plays back what
// it used when it was read.

#include <functional>
#include <memory>
#include <vector>

namespace platform {

class ContentUse {
 public:
  using Asset = std::shared_ptr<const void>;

  /// An asset the content being read refers to; goes to every open record (none open: nothing).
  static void Note(const Asset& asset);

  /// Collects what is noted while it lives. Records nest: each sees every note made while it is open.
  class Record {
   public:
    /// `onFirst` (optional) hears each asset the first time this record sees it, as it is noted.
    explicit Record(std::function<void(const Asset&)> onFirst = {});
    ~Record();
    Record(const Record&) = delete;
    Record& operator=(const Record&) = delete;
    /// Every asset noted so far, each once, in the order first noted.
    const std::vector<Asset>& assets() const { return assets_; }
    bool Contains(const void* asset) const;

   private:
    friend class ContentUse;
    void Add(const Asset& asset);
    std::function<void(const Asset&)> onFirst_;
    std::vector<Asset> assets_;
  };
};

}  // namespace platform
