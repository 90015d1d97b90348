/*
 * Renders a whole login-like screen with an alert over it and checks the result at two levels: the
 * renderer's report of the text it drew, with face, colour and position, and the pixels of the
 * image. buildScreen fills the root view that the fixture made, then the test renders the
 * fixture's window twice so that the two pictures can be compared. The image is also written as a
 * PNG under the temporary directory. The suite runs once as a phone and once as a tablet.
 */
#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>

#include "Source/uikit/Alert.h"
#include "Source/uikit/KVButton.h"
#include "Source/uikit/KVPrimaryButton.h"
#include "Source/uikit/KVSecondaryButton.h"
#include "Source/uikit/KVTextField.h"
#include "Source/uikit/KVPasswordTextField.h"
#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UILabelStyle.h"
#include "platform/ui/Image.h"
#include "platform/ui/Renderer.h"
#include "UIKitTestSupport.h"

namespace uikit_testing {
namespace {

// A login-like screen: a header, a subtitle, two fields, two buttons, and an alert over it.
class SnapshotTest : public UIKitTest {
 protected:
  // Needs root from SetUp. All six views share one left edge and one width, so only their y
  // positions and heights have to be kept from overlapping.
  void buildScreen() {
    auto view = root->view();
    view->setBackgroundColor(UIColorMerchant::MTBackgroundGrayColor());
    const double w = view->bounds().width();
    // On a tablet the column is 400 wide and centred, so a view 768 wide gives x = 184. On a phone
    // it keeps 20 on both sides, so a view 375 wide gives a column of 335.
    const double x = isPad() ? (w - 400) / 2 : 20;
    const double fieldWidth = isPad() ? 400 : w - 40;
    auto header = std::make_shared<ui::Label>(ui::Rect(x, 40, fieldWidth, 24));
    header->setText("Merchant login");
    UILabelStyle::applyHeaderStyle(*header);
    auto subtitle = std::make_shared<ui::Label>(ui::Rect(x, 70, fieldWidth, 26));
    subtitle->setText("Redeem vouchers at the counter");
    UILabelStyle::applySubtitleStyle(*subtitle);
    auto email = KVTextField::create({x, 110, fieldWidth, 40});
    email->setText("owner@example.com");
    auto password = KVTextField::create<KVPasswordTextField>({x, 160, fieldWidth, 40});
    password->setSecureTextEntry(true);
    password->setPlaceholder("Password");
    password->setText("secret");
    auto login = KVButton::create<KVPrimaryButton>({x, 220, fieldWidth, 44});
    login->setTitle(std::string("Log in"));
    auto help = KVButton::create<KVSecondaryButton>({x, 274, fieldWidth, 44});
    help->setTitle(std::string("Need help?"));
    // The element type is spelled out because the pointers have different types and would not
    // deduce to one list type.
    for (auto v : std::initializer_list<std::shared_ptr<ui::View>>{header, subtitle, email, password, login, help}) {
      view->addSubview(v);
    }
    Alert::showAlertWithTitle(std::string("Voucher redeemed"), std::string("The voucher is valid."),
                              std::string("OK"), {}, std::vector<std::string>{"Details"}, {});
    // The fixture uses a manual clock, so what the alert has scheduled runs only when time is
    // moved. One second is passed before anything is rendered.
    foundation::RunLoop::main().advance(1);
  }
};

TEST_P(SnapshotTest, ScreenWithAlertRendersTextInItsFacesAndColoursAndIsStable) {
  buildScreen();
  ui::Renderer::Report first;
  auto image = ui::Renderer::render(*window, 2, &first);
  ASSERT_TRUE(image);
  const ui::Rect screen = ui::Application::shared().screenBounds();
  // Scale 2 means two pixels per point: a screen 375 points wide gives an image 750 pixels wide.
  EXPECT_EQ(image->pixelWidth(), static_cast<int>(screen.width() * 2));

  struct Expected {
    const char* text;
    const char* face;
    ui::Color color;
  };
  const Expected expected[] = {
      {"Merchant login", "OpenSans-Semibold", UIColorMerchant::MTDarkGrayColor()},
      {"Redeem vouchers at the counter", "OpenSans-Light", UIColorMerchant::MTDarkGrayColor()},
      {"owner@example.com", "OpenSans", UIColorMerchant::MTMediumGrayColor()},
      {"Log in", "OpenSans-Light", ui::Color::white()},
      {"Need help?", "OpenSans-Light", UIColorMerchant::MTDarkGrayColor()},
      {"Voucher redeemed", ".System-Bold", ui::Color::black()},
      // The one choice besides cancel is the default Return presses, drawn bold; the cancel not.
      {"Details", ".System-Bold", ui::Color::rgba(0, 122 / 255.0, 1.0)},
      {"OK", ".System", ui::Color::rgba(0, 122 / 255.0, 1.0)},
  };
  for (const auto& e : expected) {
    SCOPED_TRACE(e.text);
    const auto* run = first.findText(e.text);
    // Stops the test when the text was not drawn, since the checks below dereference run.
    ASSERT_TRUE(run);
    EXPECT_EQ(run->fontName, e.face);
    EXPECT_EQ(run->color, e.color);
    EXPECT_TRUE(screen.contains(run->rect.center()));
  }
  // The password field shows bullets, never the text (nor, with text, the placeholder).
  EXPECT_FALSE(first.findText("secret"));
  EXPECT_FALSE(first.findText("Password"));
  EXPECT_TRUE(first.findText("\u2022\u2022\u2022\u2022\u2022\u2022"));

  // The white title of the green button really is on the green button (under the alert's dim).
  const auto* title = first.findText("Log in");
  // The title is dimmed and its edges are blended, so pure white is not expected. One pixel with
  // all three channels above 0.5 is enough, and both loops end at the first hit. The run's
  // rectangle is in points, hence the factor 2 to reach pixels.
  bool whiteish = false;
  for (int y = int(title->rect.minY() * 2); y < int(title->rect.maxY() * 2) && !whiteish; ++y) {
    for (int x = int(title->rect.minX() * 2); x < int(title->rect.maxX() * 2) && !whiteish; ++x) {
      const ui::Color c = image->pixelAt(x, y);
      whiteish = c.red > 0.5 && c.green > 0.5 && c.blue > 0.5;
    }
  }
  EXPECT_TRUE(whiteish);

  // Run to run, the picture is the same.
  ui::Renderer::Report second;
  // The clock is not moved between the two renders. Comparing the encoded PNG data makes a
  // difference in a single pixel fail.
  auto again = ui::Renderer::render(*window, 2, &second);
  EXPECT_EQ(image->pngData(), again->pngData());
  EXPECT_EQ(first.texts.size(), second.texts.size());

  const auto dir = std::filesystem::temp_directory_path() / "mc-snapshots";
  std::filesystem::create_directories(dir);
  // The idiom is part of the name, so the tablet run does not replace the phone's picture.
  const auto path = dir / (std::string("login-alert-") + (isPad() ? "tablet" : "phone") + ".png");
  ASSERT_TRUE(image->writePNG(path.string()));
  EXPECT_GT(std::filesystem::file_size(path), 1000u);
}

UIKIT_BOTH_IDIOMS(SnapshotTest);

}  // namespace
}  // namespace uikit_testing
