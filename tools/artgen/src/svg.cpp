/*
 * Finds the SVG files for sprites and renders one onto a canvas through librsvg and cairo, turning
 * read, parse and render failures into exceptions that carry the path.
 */
#include "tools/artgen/src/svg.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <filesystem>
#include <stdexcept>

namespace artgen {

std::map<std::string, std::string> findSvgs(const std::string& dir) {
  std::map<std::string, std::string> out;
  std::error_code ec;
  // The error_code overload makes a missing directory read as false instead of throwing.
  if (dir.empty() || !std::filesystem::is_directory(dir, ec)) return out;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.is_regular_file() && e.path().extension() == ".svg")
      out[e.path().stem().string()] = e.path().string();
  return out;
}

void drawSvg(Canvas& c, const std::string& path) {
  auto bytes = readFile(path);
  if (!bytes) throw std::runtime_error("cannot read " + path);
  std::string text(bytes->begin(), bytes->end());
  // A plain substring search on the raw text before parsing, so a match inside an XML comment
  // counts too.
  for (const char* tag : {"<text", "<svg:text", "<flowRoot", "<tspan"})
    if (text.find(tag) != std::string::npos)
      throw std::runtime_error(path + " holds text: convert it to paths (Inkscape: Path > Object to Path)");
  GError* err = nullptr;
  RsvgHandle* h = rsvg_handle_new_from_data(bytes->data(), bytes->size(), &err);
  if (!h) {
    // The message belongs to err, so it is copied before the error is freed.
    std::string why = err ? err->message : "unknown error";
    if (err) g_error_free(err);
    throw std::runtime_error(path + ": " + why);
  }
  RsvgRectangle viewport{0, 0, static_cast<double>(c.width()), static_cast<double>(c.height())};
  cairo_t* cr = c.cairo();
  cairo_save(cr);
  bool ok = rsvg_handle_render_document(h, cr, &viewport, &err);
  cairo_restore(cr);
  // Released before the result is checked, so both outcomes drop the handle.
  g_object_unref(h);
  if (!ok) {
    std::string why = err ? err->message : "unknown error";
    if (err) g_error_free(err);
    throw std::runtime_error(path + ": " + why);
  }
}

}  // namespace artgen
