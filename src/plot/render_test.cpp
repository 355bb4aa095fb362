#include "plot/render.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "plot/file.h"
#include "plot/testing.h"

namespace plot {
namespace {

using ::testing::HasSubstr;

// With KOLA_PLOT_DEMO set to a folder, the demonstration figures are left
// there to be looked at.
void keep(const std::string& name, const Output& output) {
  const char* folder = std::getenv("KOLA_PLOT_DEMO");
  if (folder == nullptr || output.error) return;
  EXPECT_EQ(write_file(std::string(folder) + "/" + name, output.bytes),
            std::nullopt);
}

TEST(Render, DemonstrationFiguresDrawInEveryFormat) {
  const std::vector<std::pair<std::string, Figure>> figures = {
      {"retention", testing::demo_retention()},
      {"conductivity", testing::demo_conductivity()},
  };
  for (const auto& [name, figure] : figures) {
    for (const Format format : {Format::kSvg, Format::kPng, Format::kPdf}) {
      SCOPED_TRACE(name + "." + std::string(extension(format)));
      const Output output = render(figure, format);
      EXPECT_EQ(output.error, std::nullopt);
      EXPECT_FALSE(output.bytes.empty());
      keep(name + "." + std::string(extension(format)), output);
    }
  }
  const std::vector<Figure> pages =
      sheets(testing::demo_cells(27), 5, 4, "demo");
  ASSERT_EQ(pages.size(), 2u);
  const Output pdf = render_pdf(pages);
  EXPECT_EQ(pdf.error, std::nullopt);
  keep("sheets.pdf", pdf);
  keep("sheet1.png", render(pages[0], Format::kPng));
  keep("sheet2.png", render(pages[1], Format::kPng));
}

}  // namespace
}  // namespace plot
