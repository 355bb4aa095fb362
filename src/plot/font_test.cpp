#include "plot/font.h"

#include <gtest/gtest.h>

#include <string>

namespace plot {
namespace {

class FigureFontTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(font_.error(), std::nullopt); }
  FigureFont font_;
};

TEST_F(FigureFontTest, WidthsAreTheFacesAdvances) {
  // DejaVu Sans: 2048 units to the em, digits 1303 wide, a blank 651.
  EXPECT_DOUBLE_EQ(font_.width("0", 2048), 1303);
  EXPECT_DOUBLE_EQ(font_.width("10", 10), 2 * 1303 * 10 / 2048.0);
  EXPECT_DOUBLE_EQ(font_.width(" ", 2048), 651);
  EXPECT_EQ(font_.width("", 10), 0);
  EXPECT_EQ(font_.width("0", 0), 0);
  // A width scales with the size, and the two halves add up.
  EXPECT_DOUBLE_EQ(font_.width("θ (cm³/cm³)", 20),
                   2 * font_.width("θ (cm³/cm³)", 10));
  // Bad bytes count as U+FFFD, each one.
  EXPECT_DOUBLE_EQ(font_.width("a\xFF\xFE", 10),
                   font_.width("a\uFFFD\uFFFD", 10));
}

TEST_F(FigureFontTest, OutlinesSitOnTheBaselineAndSpanTheAdvance) {
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_A8, 10, 10);
  cairo_t* cr = cairo_create(surface);
  font_.add_outlines(cr, "H", 100, 50, 200);
  double x1, y1, x2, y2;
  cairo_path_extents(cr, &x1, &y1, &x2, &y2);
  // H: capitals 1493 units high, standing on the baseline, inside the
  // advance (cairo keeps paths to 1/256).
  EXPECT_NEAR(y2, 200, 1.0 / 256);
  EXPECT_NEAR(200 - y1, 1493 * 100 / 2048.0, 1.0 / 256);
  EXPECT_GT(x1, 50);
  EXPECT_LT(x2, 50 + font_.width("H", 100));
  cairo_new_path(cr);
  font_.add_outlines(cr, " ", 100, 50, 200);
  cairo_path_extents(cr, &x1, &y1, &x2, &y2);
  EXPECT_EQ(x2 - x1, 0);  // a blank has no outline
  EXPECT_EQ(cairo_status(cr), CAIRO_STATUS_SUCCESS);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

}  // namespace
}  // namespace plot
