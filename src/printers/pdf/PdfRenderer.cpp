// The glyph of every code page 437 code is looked up once per face, so a directory run
// is drawn as one positioned glyph array with one cluster per character, each cluster
// carrying that character's UTF-8 text: a PDF reader extracts exactly the characters
// printed. The label font is found by fontconfig, as every program on the system finds
// a font by name, and each address line is measured with the font's own advances.
#include "printers/pdf/PdfRenderer.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "base/Cp437.h"
#include "base/Failure.h"
#include "base/Text.h"
#include "printers/pdf/AddressLines.h"

namespace norvella {
namespace {

struct SurfaceCloser {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextCloser {
  void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
struct FaceCloser {
  void operator()(cairo_font_face_t* face) const { cairo_font_face_destroy(face); }
};

cairo_status_t WriteToSink(void* closure, const unsigned char* data, unsigned int length) {
  auto* sink = static_cast<const PdfSink*>(closure);
  const bool written = (*sink)(std::string_view(reinterpret_cast<const char*>(data), length));
  return written ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

// One weight of the print font, with what it takes to set a glyph on a cell.
struct PrintFace {
  std::unique_ptr<cairo_font_face_t, FaceCloser> face;
  std::array<unsigned long, 256> glyph{};
  double advance = 0;  // of every glyph, at size 1
  double ascent = 0;   // at size 1
  double descent = 0;
};

PrintFace LoadFace(cairo_t* cr, cairo_font_weight_t weight) {
  PrintFace f;
  f.face.reset(cairo_toy_font_face_create(kPrintFont, CAIRO_FONT_SLANT_NORMAL, weight));
  cairo_set_font_face(cr, f.face.get());
  cairo_set_font_size(cr, 1);
  cairo_font_extents_t extents;
  cairo_font_extents(cr, &extents);
  f.ascent = extents.ascent;
  f.descent = extents.descent;
  cairo_text_extents_t m;
  cairo_text_extents(cr, "M", &m);
  f.advance = m.x_advance;
  cairo_scaled_font_t* scaled = cairo_get_scaled_font(cr);
  for (int code = 32; code < 256; ++code) {
    const std::string_view utf8 = Cp437ToUtf8(static_cast<uint8_t>(code));
    cairo_glyph_t* glyphs = nullptr;
    int count = 0;
    const cairo_status_t status = cairo_scaled_font_text_to_glyphs(
        scaled, 0, 0, utf8.data(), static_cast<int>(utf8.size()), &glyphs, &count, nullptr, nullptr, nullptr);
    const bool found = status == CAIRO_STATUS_SUCCESS && count == 1 && glyphs[0].index != 0;
    if (found) f.glyph[code] = glyphs[0].index;
    cairo_glyph_free(glyphs);
    // Code 255 is the no-break space, which some fonts leave to the space glyph.
    if (!found && code != 255) {
      throw Failure("the font " + std::string(kPrintFont) + " has no glyph for \"" + std::string(utf8) +
                    "\" (is it installed?)");
    }
    if (!found) f.glyph[code] = f.glyph[32];
  }
  if (f.advance <= 0 || f.ascent + f.descent <= 0)
    throw Failure("the font " + std::string(kPrintFont) + " has no metrics");
  return f;
}

// What a run is drawn from, kept from run to run so that a page allocates nothing.
struct RunBuffers {
  std::string utf8;
  std::vector<cairo_glyph_t> glyphs;
  std::vector<cairo_text_cluster_t> clusters;
};

void DrawRun(cairo_t* cr, const PrintFace& face, const GlyphRun& run, RunBuffers& buffers) {
  const double cell = run.cellWidth * kPointsPerUnit;
  const double size = kPointsPerLine / (face.ascent + face.descent);
  const double baseline = run.line * kPointsPerLine + face.ascent * size;
  cairo_matrix_t matrix;
  cairo_matrix_init_scale(&matrix, cell / face.advance, size);
  cairo_set_font_face(cr, face.face.get());
  cairo_set_font_matrix(cr, &matrix);

  std::string& utf8 = buffers.utf8;
  std::vector<cairo_glyph_t>& glyphs = buffers.glyphs;
  std::vector<cairo_text_cluster_t>& clusters = buffers.clusters;
  utf8.clear();
  glyphs.clear();
  clusters.clear();
  double x = run.x * kPointsPerUnit;
  for (char c : run.codes) {
    const auto code = static_cast<uint8_t>(c);
    const std::string_view text = Cp437ToUtf8(code);
    utf8 += text;
    glyphs.push_back({face.glyph[code], x, baseline});
    clusters.push_back({static_cast<int>(text.size()), 1});
    x += cell;
  }
  cairo_show_text_glyphs(cr, utf8.data(), static_cast<int>(utf8.size()), glyphs.data(),
                         static_cast<int>(glyphs.size()), clusters.data(), static_cast<int>(clusters.size()),
                         cairo_text_cluster_flags_t{});
}

struct PatternCloser {
  void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using Pattern = std::unique_ptr<FcPattern, PatternCloser>;

// The installed font a fontconfig name ("DejaVu Sans", "DejaVu Sans Mono:bold") stands
// for. Fontconfig gives its nearest font for any name, so a name whose family no
// installed font has is refused rather than set in some other font.
cairo_font_face_t* FindLabelFace(const std::string& name) {
  Pattern pattern(FcNameParse(reinterpret_cast<const FcChar8*>(name.c_str())));
  if (!pattern) throw Failure("the label font \"" + name + "\" is not a font name");
  FcChar8* wanted = nullptr;
  const bool named = FcPatternGetString(pattern.get(), FC_FAMILY, 0, &wanted) == FcResultMatch;
  const std::string family = named ? reinterpret_cast<const char*>(wanted) : "";
  FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  Pattern match(FcFontMatch(nullptr, pattern.get(), &result));
  if (!match) throw Failure("the label font \"" + name + "\" is not installed");
  bool found = !named;
  FcChar8* got = nullptr;
  for (int n = 0; !found && FcPatternGetString(match.get(), FC_FAMILY, n, &got) == FcResultMatch; ++n)
    found = FcStrCmpIgnoreCase(got, reinterpret_cast<const FcChar8*>(family.c_str())) == 0;
  if (!found) {
    const std::string nearest = FcPatternGetString(match.get(), FC_FAMILY, 0, &got) == FcResultMatch
                                    ? reinterpret_cast<char*>(got)
                                    : "";
    throw Failure("the label font \"" + name +
                  "\" is not installed (fc-list lists the fonts; the nearest is " + nearest + ")");
  }
  // The face keeps its own reference to the pattern.
  return cairo_ft_font_face_create_for_pattern(match.get());
}

// The label font, by the name it was found under, with its metrics at size 1.
struct LabelFace {
  std::string name;
  std::unique_ptr<cairo_font_face_t, FaceCloser> face;
  double ascent = 0;  // at size 1
  double descent = 0;
};

// The width of a line of UTF-8 text at the size set, its ink included.
double TextWidth(cairo_t* cr, const std::string& utf8) {
  cairo_text_extents_t extents;
  cairo_text_extents(cr, utf8.c_str(), &extents);
  return std::max(extents.x_advance, extents.x_bearing + extents.width);
}

}  // namespace

struct PdfDocument::State {
  PdfSink sink;
  std::unique_ptr<cairo_surface_t, SurfaceCloser> surface;
  std::unique_ptr<cairo_t, ContextCloser> context;
  PrintFace normal;
  PrintFace heavy;
  RunBuffers buffers;
  LabelFace label;  // loaded by the first address
  bool pageBegun = false;
  long pagesEnded = 0;
};

PdfDocument::PdfDocument(double width, double height, const std::string& title, const PdfSink& sink)
    : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.sink = sink;
  s.surface.reset(cairo_pdf_surface_create_for_stream(WriteToSink, &s.sink, width, height));
  cairo_pdf_surface_set_metadata(s.surface.get(), CAIRO_PDF_METADATA_TITLE, title.c_str());
  cairo_pdf_surface_set_metadata(s.surface.get(), CAIRO_PDF_METADATA_CREATOR, "NORVELLA " NORVELLA_VERSION);
  s.context.reset(cairo_create(s.surface.get()));
  s.normal = LoadFace(s.context.get(), CAIRO_FONT_WEIGHT_NORMAL);
  s.heavy = LoadFace(s.context.get(), CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_source_rgb(s.context.get(), 0, 0, 0);
}

PdfDocument::~PdfDocument() = default;

void PdfDocument::Draw(const PrintedForm& form, const Placement& place) {
  cairo_t* cr = state_->context.get();
  cairo_save(cr);
  cairo_translate(cr, place.x, place.y);
  // Turned, the form's left edge runs down the page and its top faces the right edge.
  if (place.turned) cairo_rotate(cr, M_PI / 2);
  cairo_scale(cr, place.scale, place.scale);
  for (const GlyphRun& run : form.runs)
    DrawRun(cr, run.heavy ? state_->heavy : state_->normal, run, state_->buffers);
  cairo_restore(cr);
  state_->pageBegun = true;
}

AddressFit PdfDocument::DrawAddress(const std::vector<std::string>& lines, const LabelArea& label,
                                    const LabelTextStyle& style) {
  cairo_t* cr = state_->context.get();
  LabelFace& font = state_->label;
  if (!font.face || font.name != style.font) {
    font.face.reset(FindLabelFace(style.font));
    font.name = style.font;
    cairo_set_font_face(cr, font.face.get());
    cairo_set_font_size(cr, 1);
    cairo_font_extents_t extents;
    cairo_font_extents(cr, &extents);
    font.ascent = extents.ascent;
    font.descent = extents.descent;
    if (font.ascent + font.descent <= 0) throw Failure("the label font " + style.font + " has no metrics");
  }
  state_->pageBegun = true;
  AddressFit fit;
  if (lines.empty()) return fit;
  // Turned, the address's lines run down the page: its area is the label's, across.
  const double width = label.turned ? label.area.height : label.area.width;
  const double height = label.turned ? label.area.width : label.area.height;
  std::vector<std::string> texts;
  for (const std::string& line : lines) texts.push_back(Cp437TextToUtf8(line));

  cairo_save(cr);
  cairo_set_font_face(cr, font.face.get());
  // Unhinted metrics scale with the size, so lines measured at size 1 measure the same
  // at any size; a PDF surface has them so, and this says it.
  const std::unique_ptr<cairo_font_options_t, void (*)(cairo_font_options_t*)> options(
      cairo_font_options_create(), cairo_font_options_destroy);
  cairo_font_options_set_hint_metrics(options.get(), CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options.get(), CAIRO_HINT_STYLE_NONE);
  cairo_set_font_options(cr, options.get());
  cairo_set_font_size(cr, 1);
  double widest = 0;
  for (const std::string& text : texts) widest = std::max(widest, TextWidth(cr, text));
  const double lineHeight = font.ascent + font.descent;  // at size 1
  double size = std::min(style.maxSize, height / (lineHeight * static_cast<double>(texts.size())));
  if (widest > 0) size = std::min(size, width / widest);
  if (size < kLabelFontFloor) {
    size = kLabelFontFloor;
    const auto room = static_cast<size_t>(height / (lineHeight * size));
    if (texts.size() > room) {
      texts.resize(room);
      fit.cut = true;
    }
    cairo_set_font_size(cr, size);
    for (size_t n = 0; n < texts.size(); ++n) {
      std::string line = lines[n];
      while (!line.empty() && TextWidth(cr, texts[n]) > width) {
        line.pop_back();
        texts[n] = Cp437TextToUtf8(TrimRightSpaces(line));
        fit.cut = true;
      }
    }
  }
  fit.size = size;
  cairo_set_font_size(cr, size);

  if (label.turned) {
    cairo_translate(cr, label.area.x + label.area.width, label.area.y);
    cairo_rotate(cr, M_PI / 2);
  } else {
    cairo_translate(cr, label.area.x, label.area.y);
  }
  const double top = (height - lineHeight * size * static_cast<double>(texts.size())) / 2;
  for (size_t n = 0; n < texts.size(); ++n) {
    const double x = style.align == LabelAlign::Centre ? (width - TextWidth(cr, texts[n])) / 2 : 0;
    cairo_move_to(cr, x, top + (static_cast<double>(n) * lineHeight + font.ascent) * size);
    cairo_show_text(cr, texts[n].c_str());
  }
  cairo_restore(cr);
  return fit;
}

void PdfDocument::EndPage() {
  cairo_show_page(state_->context.get());
  state_->pageBegun = false;
  ++state_->pagesEnded;
}

bool PdfDocument::Finish() {
  State& s = *state_;
  cairo_surface_t* surface = s.surface.get();
  if (s.pageBegun || s.pagesEnded == 0) EndPage();
  const cairo_status_t drawn = cairo_status(s.context.get());
  s.context.reset();
  cairo_surface_finish(surface);
  cairo_status_t status = cairo_surface_status(surface);
  if (status == CAIRO_STATUS_SUCCESS) status = drawn;
  if (status == CAIRO_STATUS_WRITE_ERROR) return false;
  if (status != CAIRO_STATUS_SUCCESS)
    throw Failure(std::string("PDF drawing: ") + cairo_status_to_string(status));
  return true;
}

RunRenderer::RunRenderer(const RunLayout& layout, const std::string& title, const PdfSink& sink,
                         LabelTextStyle style)
    : layout_(layout),
      style_(std::move(style)),
      document_(layout.paper.width, layout.paper.height, title, sink),
      slot_(layout.firstSlot) {}

void RunRenderer::Add(const PrintedForm& form) {
  if (formsSeen_++ == 0 && layout_.leaveOutHeading) return;
  const bool labels = !layout_.labels.empty();
  const long perPage = static_cast<long>(labels ? layout_.labels.size() : layout_.slots.size());
  const auto slot = static_cast<size_t>(slot_ % perPage);
  if (labels) {
    const std::vector<std::string> lines = AddressLines(form);
    if (document_.DrawAddress(lines, layout_.labels[slot], style_).cut)
      cutLabels_.push_back(AddressName(lines));
  } else {
    document_.Draw(form, layout_.slots[slot]);
  }
  if (++slot_ % perPage == 0) document_.EndPage();
}

bool RunRenderer::Finish() {
  return document_.Finish();
}

bool RenderPdf(const std::vector<PrintedForm>& forms, const RunLayout& layout, const std::string& title,
               const PdfSink& sink, const LabelTextStyle& style) {
  RunRenderer renderer(layout, title, sink, style);
  for (const PrintedForm& form : forms) renderer.Add(form);
  return renderer.Finish();
}

}  // namespace norvella
