/*
 * Stores a run as a compact byte stream and plays it back frame by frame. Recorder groups equal
 * frames, EncodeRecording writes the header, the ghost tracks and the frame groups through Writer,
 * and WriteRecording puts the bytes on disk; ReadRecording, DecodeRecording and Reader take the
 * same path in reverse, and Player hands the frames out again. The two directions must agree field
 * by field, because the stream carries no field names. Input that breaks a limit ends in a
 * RecordingError. ContentHash reduces the content folders to one number for the header.
 */
#include "app/src/replay.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <fstream>
#include <system_error>

namespace app {
namespace {

constexpr char kMagic[4] = {'S', 'D', 'R', 'P'};
// Record tags. Inputs use their RecordedInput::Kind value.
constexpr std::uint8_t kFrames = 0x00;
constexpr std::uint8_t kDt = 0x01;
constexpr std::uint8_t kEnd = 0xFF;
// Far above any real text in a recording; a hostile length is refused before anything is allocated.
constexpr std::uint64_t kMaxString = 1 << 16;
constexpr std::uint64_t kMaxKey = 1024;

// Passing an earlier result as h continues that hash over more data, as ContentHash does from file
// to file. The start value and the multiplier are part of the format: changing either makes
// existing recordings fail their checksum.
std::uint64_t Fnv(const std::uint8_t* data, std::size_t n, std::uint64_t h = 1469598103934665603ull) {
  for (std::size_t i = 0; i < n; ++i) h = (h ^ data[i]) * 1099511628211ull;
  return h;
}

// Builds the stream in memory. Numbers of fixed width go out lowest byte first, one byte at a
// time, so the result does not depend on the machine's byte order.
class Writer {
 public:
  std::vector<std::uint8_t> bytes;
  void U8(std::uint8_t v) { bytes.push_back(v); }
  void Raw(const void* p, std::size_t n) {
    auto* b = static_cast<const std::uint8_t*>(p);
    bytes.insert(bytes.end(), b, b + n);
  }
  void U16(std::uint16_t v) {
    U8(static_cast<std::uint8_t>(v));
    U8(static_cast<std::uint8_t>(v >> 8));
  }
  void U64(std::uint64_t v) {
    for (int i = 0; i < 8; ++i) U8(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void F64(double d) { U64(std::bit_cast<std::uint64_t>(d)); }
  // Seven bits per byte, lowest first, with the top bit set while more follow: 300 becomes AC 02,
  // and values below 128 take one byte.
  void Var(std::uint64_t v) {
    while (v >= 0x80) {
      U8(static_cast<std::uint8_t>(v | 0x80));
      v >>= 7;
    }
    U8(static_cast<std::uint8_t>(v));
  }
  // Folds the sign into the lowest bit so that small negative numbers stay short: 0, -1, 1, -2
  // become 0, 1, 2, 3. Without this, -1 would take ten bytes.
  void Signed(std::int64_t v) {
    Var((static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63));
  }
  void F32(float f) {
    std::uint32_t u = std::bit_cast<std::uint32_t>(f);
    for (int i = 0; i < 4; ++i) U8(static_cast<std::uint8_t>(u >> (8 * i)));
  }
  void Str(const std::string& s) {
    Var(s.size());
    Raw(s.data(), s.size());
  }
};

// Reads what Writer wrote. Every byte goes through a bounds check, and running out throws instead
// of returning a partial value. It holds a reference, so the vector has to outlive the reader.
class Reader {
 public:
  explicit Reader(const std::vector<std::uint8_t>& b) : b_(b) {}
  std::size_t pos() const { return pos_; }
  bool atEnd() const { return pos_ >= b_.size(); }
  [[noreturn]] void Truncated() const {
    throw RecordingError("truncated at byte " + std::to_string(b_.size()));
  }
  [[noreturn]] void Bad(const std::string& what) const {
    throw RecordingError(what + " at byte " + std::to_string(pos_));
  }
  std::uint8_t U8() {
    if (pos_ >= b_.size()) Truncated();
    return b_[pos_++];
  }
  std::uint16_t U16() {
    std::uint16_t lo = U8();
    return static_cast<std::uint16_t>(lo | (U8() << 8));
  }
  std::uint64_t U64() {
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= static_cast<std::uint64_t>(U8()) << (8 * i);
    return v;
  }
  std::uint64_t Var() {
    std::uint64_t v = 0;
    // Ten bytes are enough for 64 bits, so a longer run of continuation bytes is refused.
    for (int shift = 0; shift < 64; shift += 7) {
      std::uint8_t b = U8();
      v |= static_cast<std::uint64_t>(b & 0x7F) << shift;
      if (!(b & 0x80)) return v;
    }
    Bad("a number too long");
  }
  std::int64_t Signed() {
    std::uint64_t u = Var();
    // Undoes the folding: the lowest bit selects a mask of all zeros or all ones, so 3 gives 1 ^
    // -1 = -2.
    return static_cast<std::int64_t>(u >> 1) ^ -static_cast<std::int64_t>(u & 1);
  }
  int Int32() {
    std::int64_t v = Signed();
    if (v < INT32_MIN || v > INT32_MAX) Bad("a number out of range");
    return static_cast<int>(v);
  }
  float F32() {
    std::uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= static_cast<std::uint32_t>(U8()) << (8 * i);
    return std::bit_cast<float>(u);
  }
  double F64() { return std::bit_cast<double>(U64()); }
  /// A finite number within [lo, hi].
  double Within(double v, double lo, double hi, const char* what) {
    if (!std::isfinite(v) || v < lo || v > hi) Bad(std::string(what) + " out of range");
    return v;
  }
  std::string Str() {
    std::uint64_t n = Var();
    if (n > kMaxString) Bad("a text too long");
    // Compared with what is left rather than as pos_ + n, which could wrap around. pos_ does not
    // pass the size, so the subtraction cannot go below zero.
    if (n > b_.size() - pos_) Truncated();
    std::string s(reinterpret_cast<const char*>(b_.data() + pos_), n);
    pos_ += n;
    return s;
  }

 private:
  const std::vector<std::uint8_t>& b_;
  std::size_t pos_ = 0;
};

using Kind = RecordedInput::Kind;

bool IsPointer(Kind k) { return k == Kind::PointerDown || k == Kind::PointerUp || k == Kind::PointerMove; }
bool IsKey(Kind k) { return k == Kind::KeyDown || k == Kind::KeyUp || k == Kind::Focus; }
bool IsMessage(Kind k) { return k == Kind::Host || k == Kind::Call; }

// The kind doubles as the record's tag, and the fields that follow depend on it. DecodeRecording
// reads them back in this same order, so a change here needs its twin there.
void WriteInput(Writer& w, const RecordedInput& in) {
  w.U8(static_cast<std::uint8_t>(in.kind));
  if (IsPointer(in.kind)) {
    w.Signed(in.pointer);
    w.F32(in.x);
    w.F32(in.y);
  } else if (IsKey(in.kind)) {
    w.Var(static_cast<std::uint64_t>(std::max(in.key, 0)));
  } else if (IsMessage(in.kind)) {
    w.Str(in.object);
    w.Str(in.operation);
    w.Str(in.argument);
  } else if (in.kind == Kind::Resize) {
    // Fractions are dropped and negative sizes become zero. With zero as the first argument
    // std::max also turns NaN into zero, because a comparison with NaN is false.
    w.Var(static_cast<std::uint64_t>(std::max(0.0f, in.x)));
    w.Var(static_cast<std::uint64_t>(std::max(0.0f, in.y)));
  }
}

constexpr std::size_t kMaxParts = 64;
constexpr std::int64_t kMaxMillimetres = static_cast<std::int64_t>(PoseTrack::kReach) * 1000;

std::int64_t Millimetres(float metres) {
  // Non-finite input becomes zero, and the clamp comes before the cast, since converting a double
  // that does not fit the integer is undefined. 1.2346 metres gives 1235.
  double mm = std::isfinite(metres) ? std::round(static_cast<double>(metres) * 1000.0) : 0.0;
  return static_cast<std::int64_t>(
      std::clamp(mm, -static_cast<double>(kMaxMillimetres), static_cast<double>(kMaxMillimetres)));
}
// Rotation in 1/65536 turns: 0.0055 degrees, far below what shows on screen.
std::uint16_t Turns(float degrees) {
  double turns = std::isfinite(degrees) ? static_cast<double>(degrees) / 360.0 : 0.0;
  // Subtracting the floor brings any angle into one turn: -90 degrees is -0.25, then 0.75, stored
  // as 49152. An angle just below a full turn can round up to 65536, which the mask brings back to
  // 0.
  turns -= std::floor(turns);
  return static_cast<std::uint16_t>(static_cast<std::uint32_t>(std::lround(turns * 65536.0)) & 0xFFFF);
}
float Degrees(std::uint16_t turns) { return static_cast<float>(turns * (360.0 / 65536.0)); }

// Each pose as the change from the same part's previous sample (the first from zero): positions in
// millimetres, rotation in 1/65536 turns wrapped to a half turn either way; a car moves a few
// centimetres a sample, so most changes take a byte or two.
void WriteTrack(Writer& w, const PoseTrack& t) {
  w.Str(t.map);
  w.F32(t.finishTime);
  w.Var(static_cast<std::uint64_t>(std::lround(PoseTrack::kStep * 1000)));
  w.Var(t.parts.size());
  for (auto& p : t.parts) w.Str(p);
  const std::size_t samples = t.sampleCount();
  w.Var(samples);
  // The last stored value of each part, starting at zero. Changes are taken between rounded
  // values, so rounding errors do not add up along the track.
  std::vector<std::int64_t> x(t.parts.size()), y(t.parts.size());
  std::vector<std::uint16_t> r(t.parts.size());
  for (std::size_t s = 0; s < samples; ++s)
    for (std::size_t p = 0; p < t.parts.size(); ++p) {
      const PoseTrack::Pose& pose = t.poses[s * t.parts.size() + p];
      std::int64_t qx = Millimetres(pose.x), qy = Millimetres(pose.y);
      std::uint16_t qr = Turns(pose.rotation);
      w.Signed(qx - x[p]);
      w.Signed(qy - y[p]);
      // The 16-bit subtraction wraps, and reading it as signed picks the shorter way round: from
      // 65500 to 100 is stored as +136, not -65400.
      w.Signed(static_cast<std::int16_t>(static_cast<std::uint16_t>(qr - r[p])));
      x[p] = qx;
      y[p] = qy;
      r[p] = qr;
    }
}

// Mirrors WriteTrack and leaves the reader just behind the track. size is the length of the whole
// recording and caps how many poses are allocated.
PoseTrack ReadTrack(Reader& in, std::size_t size) {
  PoseTrack t;
  t.map = in.Str();
  float finish = in.F32();
  if (!std::isfinite(finish) || finish > 1e7f) in.Bad("a finish time out of range");
  // Any negative finish time is brought to -1, so an unfinished drive has a single form after
  // reading.
  t.finishTime = finish < 0 ? -1.0f : finish;
  if (in.Var() != static_cast<std::uint64_t>(std::lround(PoseTrack::kStep * 1000)))
    in.Bad("a pose track of another sampling rate");
  std::uint64_t parts = in.Var();
  if (parts == 0 || parts > kMaxParts) in.Bad("a part count out of range");
  for (std::uint64_t i = 0; i < parts; ++i) t.parts.push_back(in.Str());
  // The division is tested first: it bounds samples so that the multiplication after it cannot
  // overflow.
  std::uint64_t samples = in.Var();
  // Every pose takes at least three bytes: a count beyond what is left is refused before allocating.
  if (samples > size / 3 / parts || samples * parts * 3 > size - in.pos()) in.Truncated();
  t.poses.resize(samples * parts);
  std::vector<std::int64_t> x(parts), y(parts);
  std::vector<std::uint16_t> r(parts);
  auto step = [&](std::int64_t& at) {
    std::int64_t d = in.Signed();
    // Twice the limit is the largest possible jump, from one end of the range to the other.
    // Testing the change before adding it keeps the sum from overflowing.
    if (d < -2 * kMaxMillimetres || d > 2 * kMaxMillimetres) in.Bad("a pose out of range");
    at += d;
    if (at < -kMaxMillimetres || at > kMaxMillimetres) in.Bad("a pose out of range");
    return static_cast<float>(static_cast<double>(at) / 1000.0);
  };
  for (std::uint64_t s = 0; s < samples; ++s)
    for (std::uint64_t p = 0; p < parts; ++p) {
      PoseTrack::Pose& pose = t.poses[s * parts + p];
      pose.x = step(x[p]);
      pose.y = step(y[p]);
      std::int64_t d = in.Signed();
      if (d < -32768 || d > 32767) in.Bad("a pose out of range");
      // Unsigned 16-bit addition wraps just as the writer's subtraction did: 65500 + 136 comes
      // back as 100.
      r[p] = static_cast<std::uint16_t>(r[p] + static_cast<std::uint16_t>(static_cast<std::int16_t>(d)));
      pose.rotation = Degrees(r[p]);
    }
  return t;
}

}  // namespace

// Blends the two samples around t in a straight line. Times before the start or past the end hold
// the first or last pose, and an unknown part or an empty track gives a default pose.
PoseTrack::Pose PoseTrack::At(std::size_t part, double t) const {
  std::size_t n = sampleCount();
  if (n == 0 || part >= parts.size()) return {};
  // With t / kStep = 2.25, sample 2 is blended with sample 3 at u = 0.25. The early return above
  // matters here, because n - 1 would wrap around for n = 0.
  double f = std::clamp(t / kStep, 0.0, static_cast<double>(n - 1));
  std::size_t i = static_cast<std::size_t>(f);
  std::size_t j = std::min(i + 1, n - 1);
  float u = static_cast<float>(f - static_cast<double>(i));
  const Pose& a = poses[i * parts.size() + part];
  const Pose& b = poses[j * parts.size() + part];
  // The remainder turns the shorter way: from 350 to 10 degrees it is +20, not -340, so halfway
  // comes out at 360.
  float dr = std::remainder(b.rotation - a.rotation, 360.0f);
  return {a.x + (b.x - a.x) * u, a.y + (b.y - a.y) * u, a.rotation + dr * u};
}

long long Recording::frameCount() const {
  long long n = 0;
  for (auto& f : frames) n += f.repeat;
  return n;
}

// Writes the header, the store, the optional mid-run state, the ghosts, the run's own track and
// then the tagged frame records. Any change to this order or to a field must be matched in
// DecodeRecording and needs a new kRecordingFormat, since older streams would be misread.
std::vector<std::uint8_t> EncodeRecording(const Recording& r) {
  Writer w;
  w.Raw(kMagic, sizeof kMagic);
  w.U16(kRecordingFormat);
  w.Str(r.version);
  w.U64(r.contentHash);
  w.U64(r.seed);
  w.Str(r.scene);
  w.Str(r.lang);
  w.Str(r.host);
  w.Var(static_cast<std::uint64_t>(std::max(r.width, 0)));
  w.Var(static_cast<std::uint64_t>(std::max(r.height, 0)));
  w.Str(r.controls);
  w.Var(r.store.size());
  for (auto& [key, value] : r.store) {
    w.Str(key);
    if (auto* i = std::get_if<int>(&value)) {
      w.U8(0);
      w.Signed(*i);
    } else {
      w.U8(1);
      w.Str(std::get<std::string>(value));
    }
  }
  w.U8(r.midRun ? 1 : 0);
  if (const Recording::MidRun* m = r.midRun ? &*r.midRun : nullptr) {
    for (std::uint64_t v : m->random) w.U64(v);
    w.F64(m->now);
    w.F64(m->fixedNow);
    w.F64(m->realNow);
    w.F64(m->carry);
    w.F32(m->scale);
    w.F32(m->fixedStep);
    w.F32(m->delta);
    w.F32(m->unscaledDelta);
    w.Var(static_cast<std::uint64_t>(std::max(m->frameCount, 0ll)));
    w.Str(m->classState);
    w.Var(m->heldKeys.size());
    for (int k : m->heldKeys) w.Var(static_cast<std::uint64_t>(std::max(k, 0)));
  }
  w.U8(r.ghostsShown ? 1 : 0);
  w.Var(r.ghosts.size());
  for (auto& g : r.ghosts) {
    w.U8(g ? 1 : 0);
    if (g) WriteTrack(w, *g);
  }
  w.U8(r.track ? 1 : 0);
  if (r.track) WriteTrack(w, *r.track);
  std::uint32_t dtBits = 0;  // no frame has a zero time step, so the first group always sets it
  for (auto& f : r.frames) {
    // A time step is written when it changes, compared by bits so that playback gets exactly the
    // same floats. Inputs go ahead of the frame group they belong to.
    if (std::bit_cast<std::uint32_t>(f.dt) != dtBits) {
      w.U8(kDt);
      w.F32(f.dt);
      dtBits = std::bit_cast<std::uint32_t>(f.dt);
    }
    for (auto& in : f.inputs) WriteInput(w, in);
    w.U8(kFrames);
    w.Var(static_cast<std::uint64_t>(f.repeat));
  }
  // The checksum is taken before the end tag is added; DecodeRecording likewise hashes up to the
  // position of that tag.
  std::uint64_t check = Fnv(w.bytes.data(), w.bytes.size());
  w.U8(kEnd);
  w.Var(static_cast<std::uint64_t>(r.frameCount()));
  w.U64(check);
  return w.bytes;
}

// Rebuilds a Recording, checking each count and range before it is used. The checksum stands at
// the end, so until then the values have to be treated as possibly damaged. An error throws, and
// no partial recording is returned.
Recording DecodeRecording(const std::vector<std::uint8_t>& bytes) {
  if (bytes.size() < sizeof kMagic || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
    throw RecordingError("not a scrapdrive recording");
  Reader in(bytes);
  for (std::size_t i = 0; i < sizeof kMagic; ++i) in.U8();
  std::uint16_t format = in.U16();
  // The format is tested before any other field, because the layout of everything after it depends
  // on it.
  if (format != kRecordingFormat)
    throw RecordingError("recording format " + std::to_string(format) + ", this build reads format " +
                         std::to_string(kRecordingFormat) +
                         (format < kRecordingFormat ? " (a recording of an earlier build)" : ""));
  Recording r;
  r.version = in.Str();
  r.contentHash = in.U64();
  r.seed = in.U64();
  r.scene = in.Str();
  r.lang = in.Str();
  r.host = in.Str();
  std::uint64_t w = in.Var(), h = in.Var();
  if (w > 16384 || h > 16384) in.Bad("a view size out of range");
  r.width = static_cast<int>(w);
  r.height = static_cast<int>(h);
  r.controls = in.Str();
  std::uint64_t keys = in.Var();
  if (keys > bytes.size()) in.Truncated();  // every key takes at least a byte
  for (std::uint64_t i = 0; i < keys; ++i) {
    std::string key = in.Str();
    std::uint8_t type = in.U8();
    if (type == 0)
      r.store[key] = in.Int32();
    else if (type == 1)
      r.store[key] = in.Str();
    else
      in.Bad("an unknown store value type");
  }
  {
    std::uint8_t mid = in.U8();
    // Flags must be exactly 0 or 1, so a stream that has slipped out of step is noticed early.
    if (mid > 1) in.Bad("a bad start flag");
    if (mid == 1) {
      Recording::MidRun m;
      for (auto& v : m.random) v = in.U64();
      constexpr double kYear = 3.2e7;  // far beyond any run
      m.now = in.Within(in.F64(), 0, kYear, "a clock");
      m.fixedNow = in.Within(in.F64(), 0, kYear, "a clock");
      m.realNow = in.Within(in.F64(), 0, kYear, "a clock");
      m.carry = in.Within(in.F64(), 0, 10, "a step carry");
      m.scale = static_cast<float>(in.Within(in.F32(), 1e-6, 100, "a time scale"));
      m.fixedStep = static_cast<float>(in.Within(in.F32(), 1e-9, 10, "a physics step"));
      m.delta = static_cast<float>(in.Within(in.F32(), 0, 10, "a frame time"));
      m.unscaledDelta = static_cast<float>(in.Within(in.F32(), 0, 10, "a frame time"));
      std::uint64_t frames = in.Var();
      if (frames > (1ull << 40)) in.Bad("a frame count out of range");
      m.frameCount = static_cast<long long>(frames);
      m.classState = in.Str();
      std::uint64_t held = in.Var();
      if (held > kMaxKey) in.Bad("a key count out of range");
      for (std::uint64_t i = 0; i < held; ++i) {
        std::uint64_t k = in.Var();
        if (k > kMaxKey) in.Bad("a key out of range");
        m.heldKeys.push_back(static_cast<int>(k));
      }
      r.midRun = std::move(m);
    }
  }
  std::uint8_t shown = in.U8();
  if (shown > 1) in.Bad("a bad ghost flag");
  r.ghostsShown = shown == 1;
  std::uint64_t ghosts = in.Var();
  // Each ghost takes at least its flag byte, so a count above the file size cannot be real.
  if (ghosts > bytes.size()) in.Truncated();
  for (std::uint64_t i = 0; i < ghosts; ++i) {
    std::uint8_t has = in.U8();
    if (has > 1) in.Bad("a bad ghost flag");
    r.ghosts.push_back(has ? std::optional<PoseTrack>(ReadTrack(in, bytes.size())) : std::nullopt);
  }
  std::uint8_t own = in.U8();
  if (own > 1) in.Bad("a bad pose track flag");
  if (own) r.track = ReadTrack(in, bytes.size());
  float dt = 0;
  // Inputs wait here until the frame group that follows takes them.
  std::vector<RecordedInput> pending;
  long long total = 0;
  for (;;) {
    std::size_t tagAt = in.pos();
    std::uint8_t tag = in.U8();
    if (tag == kEnd) {
      // Hashes from the first byte up to, but not including, the end tag. The count after it is
      // the sum of all repeats, not the number of groups.
      std::uint64_t check = Fnv(bytes.data(), tagAt);
      std::uint64_t frames = in.Var();
      if (in.U64() != check) throw RecordingError("damaged (checksum mismatch)");
      if (frames != static_cast<std::uint64_t>(total)) throw RecordingError("damaged (frame count mismatch)");
      if (!pending.empty()) throw RecordingError("damaged (inputs after the last frame)");
      if (!in.atEnd()) in.Bad("bytes after the end");
      return r;
    }
    if (tag == kDt) {
      dt = in.F32();
      if (!std::isfinite(dt) || dt <= 0 || dt > 10) in.Bad("a frame time out of range");
      continue;
    }
    if (tag == kFrames) {
      std::uint64_t n = in.Var();
      if (dt <= 0) in.Bad("frames before a frame time");
      // n is limited before it is added to total, which stays at or below 2^40 itself, so the sum
      // cannot overflow.
      if (n == 0 || n > (1ull << 40) || total + static_cast<long long>(n) > (1ll << 40))
        in.Bad("a frame count out of range");
      r.frames.push_back({dt, static_cast<long long>(n), std::move(pending)});
      // A moved-from vector has no guaranteed content, so it is emptied explicitly for the next
      // group.
      pending.clear();
      total += static_cast<long long>(n);
      continue;
    }
    // The input kinds form one unbroken range of tags. A kind added to RecordedInput needs its own
    // branch here and in WriteInput; otherwise it falls into the last branch and is read as a view
    // size.
    if (tag < static_cast<std::uint8_t>(Kind::PointerDown) || tag > static_cast<std::uint8_t>(Kind::Focus)) {
      throw RecordingError("an unknown record " + std::to_string(tag) + " at byte " + std::to_string(tagAt));
    }
    RecordedInput e;
    e.kind = static_cast<Kind>(tag);
    if (IsPointer(e.kind)) {
      e.pointer = in.Int32();
      e.x = in.F32();
      e.y = in.F32();
      if (!std::isfinite(e.x) || !std::isfinite(e.y)) in.Bad("a pointer position out of range");
    } else if (IsKey(e.kind)) {
      std::uint64_t k = in.Var();
      if (k > kMaxKey) in.Bad("a key out of range");
      e.key = static_cast<int>(k);
    } else if (IsMessage(e.kind)) {
      e.object = in.Str();
      e.operation = in.Str();
      e.argument = in.Str();
    } else {
      std::uint64_t rw = in.Var(), rh = in.Var();
      if (rw > 16384 || rh > 16384) in.Bad("a view size out of range");
      e.x = static_cast<float>(rw);
      e.y = static_cast<float>(rh);
    }
    if (pending.size() > bytes.size()) in.Bad("too many inputs");
    pending.push_back(std::move(e));
  }
}

// Writes to a neighbouring .part file and renames it over the target, so a write that fails part
// way leaves an existing recording untouched.
void WriteRecording(const std::filesystem::path& path, const Recording& recording) {
  std::vector<std::uint8_t> bytes = EncodeRecording(recording);
  std::filesystem::path tmp = path;
  tmp += ".part";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Buffered bytes can fail as late as this, so the flush must come before the stream is tested.
    out.flush();
    if (!out) {
      out.close();
      std::error_code ec;
      std::filesystem::remove(tmp, ec);  // a full disk leaves no empty part behind
      throw RecordingError("cannot write the recording " + path.string());
    }
  }
  std::error_code ec;
  // The inner scope has closed the stream by now, so the rename works on a finished file.
  std::filesystem::rename(tmp, path, ec);
  if (ec) {
    std::filesystem::remove(tmp, ec);
    throw RecordingError("cannot write the recording " + path.string());
  }
}

Recording ReadRecording(const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec))
    throw RecordingError(path.string() + (std::filesystem::exists(path, ec)
                                              ? ": not a recording file (a folder or a device)"
                                              : ": cannot read the recording"));
  if (std::filesystem::file_size(path, ec) > kMaxRecordingBytes)
    throw RecordingError(path.string() + ": larger than " + std::to_string(kMaxRecordingBytes >> 20) +
                         " MiB, not a recording");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw RecordingError(path.string() + ": cannot read the recording");
  // Read up to the cap only: the file may grow while it is read.
  std::vector<std::uint8_t> bytes;
  char buffer[1 << 16];
  // The final read comes up short and fails but still delivers bytes, so gcount keeps the loop
  // going for that tail. The next attempt delivers nothing and ends it.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    bytes.insert(bytes.end(), buffer, buffer + in.gcount());
    if (bytes.size() > kMaxRecordingBytes)
      throw RecordingError(path.string() + ": larger than " + std::to_string(kMaxRecordingBytes >> 20) +
                           " MiB, not a recording");
  }
  try {
    return DecodeRecording(bytes);
  } catch (const RecordingError& e) {
    throw RecordingError(path.string() + ": " + e.what());
  }
}

// Hashes names and contents of the files under each folder, in the order the folders are given.
// Names are relative, so moving a folder does not change the result; a folder that does not exist
// is skipped.
std::uint64_t ContentHash(const std::vector<std::filesystem::path>& folders) {
  std::uint64_t h = Fnv(nullptr, 0);
  for (auto& folder : folders) {
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) continue;
    std::vector<std::filesystem::path> files;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
      if (it->is_regular_file(ec)) files.push_back(it->path());
    // Directory iteration has no defined order, so without sorting the same content could give
    // different hashes.
    std::sort(files.begin(), files.end());
    for (auto& f : files) {
      std::string rel = f.lexically_relative(folder).generic_string();
      // The extra byte is the string's terminating zero. It separates name from content, so a file
      // "a" holding "bc" differs from a file "ab" holding "c".
      h = Fnv(reinterpret_cast<const std::uint8_t*>(rel.data()), rel.size() + 1, h);
      std::ifstream in(f, std::ios::binary);
      std::vector<char> buf(1 << 16);
      while (in.read(buf.data(), static_cast<std::streamsize>(buf.size())) || in.gcount() > 0)
        h = Fnv(reinterpret_cast<const std::uint8_t*>(buf.data()), static_cast<std::size_t>(in.gcount()), h);
    }
  }
  return h;
}

// Extends the last group when the time step has the same bits and no input came in; otherwise
// starts a new one. Three equal frames with a key in the first make one group with repeat 3, and a
// key in the fourth opens the next.
void Recorder::EndFrame(float dt) {
  if (pending_.empty() && !frames_.empty() &&
      std::bit_cast<std::uint32_t>(frames_.back().dt) == std::bit_cast<std::uint32_t>(dt)) {
    ++frames_.back().repeat;
    return;
  }
  frames_.push_back({dt, 1, std::move(pending_)});
  pending_.clear();
}

// Hands out one frame, to be called only while frames remain. A group's inputs belong to its first
// frame, so its repeats get the empty list. The pointer refers to the player's own data and must
// not outlive it.
float Player::Next(const std::vector<RecordedInput>** inputs) {
  const RecordedFrames& f = frames_[at_];
  *inputs = done_ == 0 ? &f.inputs : &none_;
  if (++done_ >= f.repeat) {
    done_ = 0;
    ++at_;
  }
  return f.dt;
}

}  // namespace app
