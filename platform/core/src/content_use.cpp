#include "platform/core/content_use.h"

#include <algorithm>

namespace platform {

namespace {
std::vector<ContentUse::Record*>& OpenRecords() {
  static std::vector<ContentUse::Record*> open;
  return open;
}
}  // namespace

void ContentUse::Note(const Asset& asset) {
  if (!asset) return;
  // A callback may open or close records: walk a copy.
  std::vector<Record*> open = OpenRecords();
  for (Record* r : open) r->Add(asset);
}

ContentUse::Record::Record(std::function<void(const Asset&)> onFirst) : onFirst_(std::move(onFirst)) {
  OpenRecords().push_back(this);
}

ContentUse::Record::~Record() {
  auto& open = OpenRecords();
  open.erase(std::remove(open.begin(), open.end(), this), open.end());
}

bool ContentUse::Record::Contains(const void* asset) const {
  return std::any_of(assets_.begin(), assets_.end(), [asset](const Asset& a) { return a.get() == asset; });
}

void ContentUse::Record::Add(const Asset& asset) {
  if (Contains(asset.get())) return;
  assets_.push_back(asset);
  if (onFirst_) onFirst_(asset);
}

}  // namespace platform
