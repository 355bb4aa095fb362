/*
 * Finds the figure face through fontconfig, loads it with FreeType, and measures or draws UTF-8
 * text from the glyph outlines. Text is decoded one code point at a time, mapped to a glyph index
 * and looked up in a cache that fills on first use. Measuring and drawing step through the text
 * with the same kerning and advances in font units, so drawn text spans the measured width. When
 * the constructor fails it leaves face_ null, which both of those methods check first.
 */
#include "plot/font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace plot {

namespace {

// The file fontconfig gives for the figure face.
struct FontFile {
  std::string path;
  // Which face inside the file, since one font file can hold several.
  int index = 0;
  std::string family;
};

// fontconfig answers with the nearest font it has when the family is absent, so a result does not
// mean the right face: callers must compare family with kFontFamily.
std::optional<FontFile> find_font_file() {
  FcPattern* pattern =
      FcNameParse(reinterpret_cast<const FcChar8*>(kFontFamily));
  if (pattern == nullptr) return std::nullopt;
  // FcFontMatch expects a pattern that has been through both substitutions.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (match == nullptr) return std::nullopt;
  FontFile file;
  FcChar8* text = nullptr;
  if (FcPatternGetString(match, FC_FILE, 0, &text) == FcResultMatch) {
    // The text belongs to match, so it is copied before match is destroyed below.
    file.path = reinterpret_cast<const char*>(text);
  }
  if (FcPatternGetString(match, FC_FAMILY, 0, &text) == FcResultMatch) {
    file.family = reinterpret_cast<const char*>(text);
  }
  if (FcPatternGetInteger(match, FC_INDEX, 0, &file.index) != FcResultMatch) {
    file.index = 0;
  }
  FcPatternDestroy(match);
  if (file.path.empty()) return std::nullopt;
  return file;
}

std::string missing_font(std::string_view found) {
  return "the figure font " + std::string(kFontFamily) +
         " is not installed (fontconfig gives " +
         (found.empty() ? std::string("no font") : std::string(found)) +
         "); install fonts-dejavu-core";
}

// The next code point of `s`, taken off its front; a byte that starts no
// valid UTF-8 sequence is U+FFFD.
std::uint32_t next_code_point(std::string_view& s) {
  const auto byte = [&](std::size_t i) {
    return static_cast<std::uint8_t>(s[i]);
  };
  // s must not be empty; the callers loop only while text is left.
  const std::uint8_t b0 = byte(0);
  std::size_t n = 0;
  std::uint32_t cp = 0;
  if (b0 < 0x80) {
    n = 1;
    cp = b0;
  } else if (b0 >= 0xC2 && b0 <= 0xDF) {
    // 0xC0 and 0xC1 are left out of this branch, as they could only begin overlong forms of ASCII.
    n = 2;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    n = 3;
    cp = b0 & 0x0F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    n = 4;
    cp = b0 & 0x07;
  }
  bool valid = n > 0 && s.size() >= n;
  // The size check above keeps byte(i) inside s. For the bytes CE B8, cp starts as 0xCE & 0x1F =
  // 14 and becomes 14 * 64 + 56 = 952, which is U+03B8.
  for (std::size_t i = 1; valid && i < n; ++i) {
    valid = (byte(i) & 0xC0) == 0x80;
    cp = (cp << 6) | (byte(i) & 0x3F);
  }
  // Overlong three-byte forms and UTF-16 surrogates have well-formed bytes but are not valid
  // UTF-8.
  if (valid && n == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) {
    valid = false;
  }
  if (valid && n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) valid = false;
  if (!valid) {
    // Only one byte goes, so decoding resumes at the very next one. The cut-off sequence E2 82
    // therefore gives U+FFFD twice.
    s.remove_prefix(1);
    return 0xFFFD;
  }
  s.remove_prefix(n);
  return cp;
}

// One piece of a glyph outline in font units, y up.
struct PathOp {
  enum class Kind { kMove, kLine, kCurve, kClose };
  Kind kind = Kind::kMove;
  // x, y pairs: one for a move or a line; two control points and then the end for a curve; unused
  // for a close.
  double p[6] = {};
};

struct Glyph {
  double advance = 0;  // font units
  std::vector<PathOp> path;
};

// FreeType's outline walk, turned into cairo's moves, lines and cubics.
struct Walk {
  std::vector<PathOp>* path;
  double x = 0, y = 0;  // the current point
  // A contour has begun and its kClose is still owed.
  bool open = false;
};

Walk& walk_of(void* user) { return *static_cast<Walk*>(user); }

// FreeType does not announce the end of a contour, so each move closes the one before it, and
// glyph() closes the last. Returning 0 lets the walk go on.
int move_to(const FT_Vector* to, void* user) {
  Walk& w = walk_of(user);
  if (w.open) w.path->push_back({PathOp::Kind::kClose, {}});
  w.x = static_cast<double>(to->x);
  w.y = static_cast<double>(to->y);
  w.path->push_back({PathOp::Kind::kMove, {w.x, w.y}});
  w.open = true;
  return 0;
}

int line_to(const FT_Vector* to, void* user) {
  Walk& w = walk_of(user);
  w.x = static_cast<double>(to->x);
  w.y = static_cast<double>(to->y);
  w.path->push_back({PathOp::Kind::kLine, {w.x, w.y}});
  return 0;
}

int cubic_to(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to,
             void* user) {
  Walk& w = walk_of(user);
  w.x = static_cast<double>(to->x);
  w.y = static_cast<double>(to->y);
  w.path->push_back(
      {PathOp::Kind::kCurve,
       {static_cast<double>(c1->x), static_cast<double>(c1->y),
        static_cast<double>(c2->x), static_cast<double>(c2->y), w.x, w.y}});
  return 0;
}

// A quadratic piece (TrueType) as the cubic that traces it exactly.
int conic_to(const FT_Vector* control, const FT_Vector* to, void* user) {
  Walk& w = walk_of(user);
  const double cx = static_cast<double>(control->x);
  const double cy = static_cast<double>(control->y);
  const double tx = static_cast<double>(to->x);
  const double ty = static_cast<double>(to->y);
  // Each cubic control lies two thirds of the way from an end to the quadratic's control. From (0,
  // 0) by (30, 60) to (60, 0) the controls are (20, 40) and (40, 40).
  w.path->push_back(
      {PathOp::Kind::kCurve,
       {w.x + 2.0 / 3.0 * (cx - w.x), w.y + 2.0 / 3.0 * (cy - w.y),
        tx + 2.0 / 3.0 * (cx - tx), ty + 2.0 / 3.0 * (cy - ty), tx, ty}});
  // Moved only now, because the curve above needs the old current point as its start.
  w.x = tx;
  w.y = ty;
  return 0;
}

}  // namespace

// Owns the FreeType handles and the glyph cache. The cache grows even through the const methods of
// FigureFont, as the constness does not pass through the pointer.
struct FigureFont::Face {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  double units = 2048;                        // font units to the em
  std::unordered_map<FT_UInt, Glyph> glyphs;  // by glyph index

  // The face belongs to the library and so goes first. Either handle may be null when loading
  // stopped part way.
  ~Face() {
    if (face != nullptr) FT_Done_Face(face);
    if (library != nullptr) FT_Done_FreeType(library);
  }

  // Gives 0, the missing-glyph box, for a code point the face lacks.
  FT_UInt index_of(std::uint32_t code_point) const {
    return FT_Get_Char_Index(face, code_point);
  }

  // The glyph unscaled and unhinted; a glyph FreeType cannot load is empty.
  const Glyph& glyph(FT_UInt index) {
    const auto found = glyphs.find(index);
    if (found != glyphs.end()) return found->second;
    Glyph g;
    constexpr FT_Int32 kFlags = FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING |
                                FT_LOAD_NO_BITMAP | FT_LOAD_IGNORE_TRANSFORM;
    if (FT_Load_Glyph(face, index, kFlags) == 0) {
      const FT_GlyphSlot slot = face->glyph;
      g.advance = static_cast<double>(slot->metrics.horiAdvance);
      if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        Walk w{&g.path};
        FT_Outline_Funcs funcs{};
        funcs.move_to = move_to;
        funcs.line_to = line_to;
        funcs.conic_to = conic_to;
        funcs.cubic_to = cubic_to;
        if (FT_Outline_Decompose(&slot->outline, &funcs, &w) != 0) {
          // A walk that stopped part way would leave a broken shape, so the outline is dropped.
          // The advance stays, and the text around the glyph keeps its spacing.
          g.path.clear();
        } else if (w.open) {
          g.path.push_back({PathOp::Kind::kClose, {}});
        }
      }
    }
    // A glyph that failed to load is cached as well, so it is tried only once. Later inserts do
    // not move the map's elements, so the reference stays good.
    return glyphs.emplace(index, std::move(g)).first->second;
  }

  double kerning(FT_UInt left, FT_UInt right) const {
    // Index 0 means the start of the text or a missing glyph, and neither is kerned.
    if (left == 0 || right == 0 || !FT_HAS_KERNING(face)) return 0;
    FT_Vector delta{};
    if (FT_Get_Kerning(face, left, right, FT_KERNING_UNSCALED, &delta) != 0) {
      return 0;
    }
    return static_cast<double>(delta.x);
  }
};

std::optional<std::string> check_font() {
  const std::optional<FontFile> file = find_font_file();
  if (file && file->family == kFontFamily) return std::nullopt;
  return missing_font(file ? file->family : "");
}

FigureFont::FigureFont() {
  const std::optional<FontFile> file = find_font_file();
  if (!file || file->family != kFontFamily) {
    error_ = missing_font(file ? file->family : "");
    return;
  }
  // Holds the handles from here on, so the early return below frees whatever was opened.
  auto face = std::make_unique<Face>();
  if (FT_Init_FreeType(&face->library) != 0 ||
      FT_New_Face(face->library, file->path.c_str(), file->index,
                  &face->face) != 0) {
    error_ = "cannot load the figure font " + file->path;
    return;
  }
  if (face->face->units_per_EM > 0) face->units = face->face->units_per_EM;
  face_ = std::move(face);
}

FigureFont::~FigureFont() = default;

double FigureFont::width(std::string_view text, double size) const {
  // Written as a negation so that a NaN size also gives 0.
  if (!face_ || !(size > 0)) return 0;
  double units = 0;
  FT_UInt previous = 0;
  while (!text.empty()) {
    const FT_UInt index = face_->index_of(next_code_point(text));
    units += face_->kerning(previous, index) + face_->glyph(index).advance;
    previous = index;
  }
  // Two digits of 1303 units without kerning, at size 10 and 2048 units to the em, give 2606 * 10
  // / 2048, about 12.72.
  return units * size / face_->units;
}

void FigureFont::add_outlines(cairo_t* cr, std::string_view text, double size,
                              double x, double y) const {
  if (!face_ || !(size > 0)) return;
  const double scale = size / face_->units;
  double pen = 0;  // font units along the baseline
  FT_UInt previous = 0;
  while (!text.empty()) {
    const FT_UInt index = face_->index_of(next_code_point(text));
    // Kerning moves the pen before the glyph is drawn, the advance after it.
    pen += face_->kerning(previous, index);
    const Glyph& g = face_->glyph(index);
    const auto px = [&](double u) { return x + (pen + u) * scale; };
    // Font units run upward and the page downward, hence the minus.
    const auto py = [&](double v) { return y - v * scale; };
    for (const PathOp& op : g.path) {
      switch (op.kind) {
        case PathOp::Kind::kMove:
          cairo_move_to(cr, px(op.p[0]), py(op.p[1]));
          break;
        case PathOp::Kind::kLine:
          cairo_line_to(cr, px(op.p[0]), py(op.p[1]));
          break;
        case PathOp::Kind::kCurve:
          cairo_curve_to(cr, px(op.p[0]), py(op.p[1]), px(op.p[2]), py(op.p[3]),
                         px(op.p[4]), py(op.p[5]));
          break;
        case PathOp::Kind::kClose:
          cairo_close_path(cr);
          break;
      }
    }
    pen += g.advance;
    previous = index;
  }
}

}  // namespace plot
