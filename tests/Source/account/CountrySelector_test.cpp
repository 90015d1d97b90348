/*
 * Exercises the country selector from the catalogue in the store through to the row the user taps.
 * The fixture builds the presenter, gives it a recording delegate and lets the presentation block
 * make the screen; tests then read rows through the presenter, marks through the table and choices
 * through the delegate. The order matters: the catalogue, the application country, the language
 * and the carrier have to be set before the module is opened, because the list and the current
 * index are checked straight after opening. Parameterised suites cover sorting in other languages
 * and the guess from the carrier.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/account/CountrySelector/MTCountrySelectorDO.h"
#include "Source/account/CountrySelector/MTCountrySelectorPresenter.h"
#include "Source/shell/KVLocalizationManager.h"
#include "platform/foundation/Locale.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PresentationController.h"
#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UILabelStyle.h"
#include "tests/Source/account/AccountTestSupport.h"
#include "tests/Source/shell/TempResources.h"

namespace {

using account_screens_test::AccountScreensFixture;
using Idiom = ui::UserInterfaceIdiom;

// A stand-in for the login presenter: every identifier it is told.
class RecordingCountryDelegate : public MTCountrySelectorDelegateProtocol {
 public:
  void didSelectCountryWithIdentifier(const std::string& identifier) override { chosen.push_back(identifier); }
  // Kept in the order heard with repeats, so comparing it with a one-element list also proves that
  // a tap was reported once and not twice.
  std::vector<std::string> chosen;
};

// Each call of open() replaces the presenter, the delegate and the screen. A test that opens twice
// therefore starts the second time with an empty record of choices.
class CountrySelectorTest : public AccountScreensFixture {
 protected:
  void TearDown() override {
    // The three objects are let go before the base fixture takes its environment down. As members
    // they would otherwise live until the fixture object itself is destroyed, which is after
    // TearDown has run.
    delegate_.reset();
    presenter_.reset();
    screen_.reset();
    AccountScreensFixture::TearDown();
  }

  // The module as the login opens it: built, its list prepared, the screen made by the block.
  std::shared_ptr<MTCountrySelectorViewController> open() {
    presenter_ = MTCountrySelectorPresenter::presenterWithConfiguredDependencies();
    delegate_ = std::make_shared<RecordingCountryDelegate>();
    presenter_->setDelegate(delegate_);
    std::shared_ptr<ui::ViewController> made;
    // The block is what creates the screen, so `made` is filled only if the presenter runs it
    // before this call returns. The check on the cast below fails if the block was not run or
    // produced another kind of controller.
    presenter_->preparePresenterWithViewPresentationBlock([&] { made = presenter_->prepareViewForPresentation(); });
    screen_ = std::dynamic_pointer_cast<MTCountrySelectorViewController>(made);
    EXPECT_TRUE(screen_);
    return screen_;
  }

  // Opened and shown as the login shows it: in a navigation controller on the phone, in a
  // 320 pt popover from the country field on the tablet.
  void openOnScreen(Idiom idiom) {
    // Set before open(), so that the presenter and the screen are built under the idiom the test
    // asks for.
    ui::Application::shared().setIdiom(idiom);
    open();
    if (idiom == Idiom::Phone) {
      screen_->setTitle("Select your country");
      show(ui::NavigationController::withRoot(screen_));
    } else {
      auto login = std::make_shared<ui::ViewController>();
      show(login);
      login->view()->setBackgroundColor(UIColorMerchant::MTBackgroundGrayColor());
      // As tall as the screen below the country field.
      screen_->setModalPresentationStyle(ui::ModalPresentationStyle::Popover);
      // The field's rectangle below starts at y 120 and is 44 high, so it ends at 164; the list
      // gets the remaining 1024 - 164 = 860 points.
      screen_->setPreferredContentSize({320, 1024 - 164});
      // The anchor has to be in place before present() is called, since a popover takes its
      // position from the source view and rectangle.
      auto popover = screen_->popoverPresentationController();
      popover->setSourceView(login->view());
      popover->setSourceRect({224, 120, 320, 44});
      login->present(screen_, true);
      settle();
    }
    ui::Interaction::layout();
  }

  // The names come from the presenter's items and not from cells, so the whole list is read
  // whatever part of it is on screen.
  std::vector<std::string> rowTexts() const {
    std::vector<std::string> out;
    for (int i = 0; i < presenter_->numberOfItemsInSection(0); ++i) out.push_back(presenter_->itemAtIndex(i, 0)->formattedName());
    return out;
  }

  // Every row is scrolled into view before its cell is asked for, because a table keeps cells for
  // the rows near its visible part. A row that still has no cell counts as unmarked. Returning all
  // marked rows, and not just the first, lets a test notice a mark left behind on an old row.
  std::vector<int> markedRows() const {
    std::vector<int> out;
    auto table = screen_->tableView();
    for (int i = 0; i < table->numberOfRows(0); ++i) {
      table->scrollToRow({0, i}, ui::TableViewScrollPosition::None, false);
      auto cell = table->cellForRow({0, i});
      if (cell && cell->accessoryType() == ui::TableViewCellAccessoryType::Checkmark) out.push_back(i);
    }
    // Undoes the scrolling above, so that looking for marks leaves the table at its top for the
    // next step.
    table->setContentOffset({0, 0});
    return out;
  }

  // Rows are sorted by name, so tests look a position up by identifier instead of fixing a number.
  // An identifier that is not listed gives -1, for which the presenter has no item.
  int rowOf(const std::string& identifier) const {
    for (int i = 0; i < presenter_->numberOfItemsInSection(0); ++i) {
      if (presenter_->itemAtIndex(i, 0)->identifier() == identifier) return i;
    }
    return -1;
  }

  // Scrolls and lays out first so that the row has a cell in place to receive the tap. A fatal
  // assertion in here ends only this helper; the calling test carries on with its own checks.
  void tapRow(int row) {
    auto table = screen_->tableView();
    table->scrollToRow({0, row}, ui::TableViewScrollPosition::Middle, false);
    ui::Interaction::layout();
    auto cell = table->cellForRow({0, row});
    ASSERT_TRUE(cell) << row;
    EXPECT_TRUE(ui::Interaction::tap(cell)) << row;
  }

  // Passing no identifier clears the application country, which is the state in which the carrier
  // is asked for a guess.
  static void setAppCountry(const std::optional<std::string>& identifier) {
    configuration()->setAppCountry(identifier ? KVCountry::fetchWithIdentifier(*identifier) : nullptr);
  }

  std::shared_ptr<MTCountrySelectorPresenter> presenter_;
  std::shared_ptr<RecordingCountryDelegate> delegate_;
  std::shared_ptr<MTCountrySelectorViewController> screen_;
};

TEST_F(CountrySelectorTest, ListsTheCatalogueByEnglishNameWithTheStoreDetails) {
  setAppCountry(std::nullopt);
  open();
  EXPECT_EQ(presenter_->numberOfSections(), 1);
  EXPECT_EQ(rowTexts(), (std::vector<std::string>{"Belgium", "Canada", "Canada (Français)", "France", "Germany",
                                                 "Ireland", "Israel", "Italy", "Netherlands", "Poland", "Spain",
                                                 "United Arab Emirates", "United Kingdom", "United States"}));
  // The lookup goes by the identifier "UK", while the row is sorted under "United Kingdom"; the
  // item's name() is the untranslated title from the store.
  const auto uk = presenter_->itemAtIndex(rowOf("UK"), 0);
  ASSERT_TRUE(uk);
  EXPECT_EQ(uk->name(), "united_kingdom");
  EXPECT_EQ(uk->supportEmail(), KVCountry::fetchWithIdentifier("UK")->supportEmail());
  // The list has 14 rows, 0 to 13, so 14 is the first index past the end. It, a negative row and a
  // second section all have to give no item instead of reading out of range.
  EXPECT_FALSE(presenter_->itemAtIndex(14, 0));
  EXPECT_FALSE(presenter_->itemAtIndex(-1, 0));
  EXPECT_FALSE(presenter_->itemAtIndex(0, 1));
  EXPECT_EQ(presenter_->numberOfItemsInSection(1), 0);
}

// One language with its translations. The map is walked in the order of the titles, so the
// countries are stored in an order that differs from the expected one: for German, "austria" goes
// in first, yet "Österreich" belongs next to last.
struct SortCase {
  const char* language;
  std::map<std::string, std::string> names;  // title → localised name
  // Leaves out the country without a title; the test puts its empty name in front.
  std::vector<std::string> expected;
};

class CountrySortTest : public CountrySelectorTest, public ::testing::WithParamInterface<SortCase> {};

// The names of another language sort without regard to case and accents; a country without a
// title has the empty name and comes first.
TEST_P(CountrySortTest, SortsTheLocalisedNamesWithoutRegardToCaseAndAccents) {
  const auto& c = GetParam();
  // The catalogue is emptied so that the rows are exactly the countries of this case plus the one
  // without a title.
  KVCountry::deleteAll();
  int n = 0;
  for (const auto& [title, name] : c.names) {
    KVCountry::persistCountryWithIdentifier("C" + std::to_string(n++), foundation::Json{{"title", title}}, false);
  }
  KVCountry::persistCountryWithIdentifier("NONE", foundation::Json::object(), true);
  std::map<std::string, std::string> table;
  // A country's name is looked up under "country_" followed by its title, so "poland" needs the
  // entry "country_poland".
  for (const auto& [title, name] : c.names) table["country_" + title] = name;
  TempResources resources;
  resources.strings(c.language, table);
  resources.strings("en", {});
  auto& localization = KVLocalizationManager::sharedInstance();
  const auto before = localization.selectedLanguage();
  ASSERT_TRUE(localization.setLanguage(c.language));
  setAppCountry(std::nullopt);
  open();
  const auto texts = rowTexts();
  // The localization manager is shared by the whole process, so the language is put back as soon
  // as the row texts have been copied. The checks come afterwards and work on the copies; a
  // failing one can't leave the language switched.
  localization.setLanguage(before.value_or("en"));
  std::vector<std::string> expected{""};
  expected.insert(expected.end(), c.expected.begin(), c.expected.end());
  EXPECT_EQ(texts, expected);
  EXPECT_EQ(presenter_->itemAtIndex(0, 0)->identifier(), "NONE");
}

// The names are chosen so that plain byte order would give another result: it would put "belgien"
// after "Polen" and "Österreich" last of all. In French the letters after the initial E decide:
// Égypte (g), Émirats (m), équateur (q), Espagne (s).
INSTANTIATE_TEST_SUITE_P(
    Languages, CountrySortTest,
    ::testing::Values(
        SortCase{"de",
                 {{"poland", "Polen"}, {"austria", "Österreich"}, {"netherlands", "Niederlande"},
                  {"germany", "Deutschland"}, {"belgium", "belgien"}, {"denmark", "Dänemark"}},
                 {"belgien", "Dänemark", "Deutschland", "Niederlande", "Österreich", "Polen"}},
        SortCase{"fr",
                 {{"spain", "Espagne"}, {"united_arab_emirates", "Émirats arabes unis"}, {"france", "France"},
                  {"germany", "Allemagne"}, {"ecuador", "équateur"}, {"egypt", "Égypte"}},
                 {"Allemagne", "Égypte", "Émirats arabes unis", "équateur", "Espagne", "France"}}),
    [](const ::testing::TestParamInfo<SortCase>& info) { return std::string(info.param.language); });

// Equivalent here doesn't mean equal: "Österreich" and "osterreich" are different strings that
// share one place in the order, which is why the result is a weak ordering. Only the formatted
// name differs in a way that matters; the identifiers "A" and "B" must not break the tie.
TEST(CountrySelectorDOTest, ComparesFormattedNamesWithoutRegardToCaseAndAccents) {
  struct Case {
    const char* a;
    const char* b;
    std::weak_ordering expected;
  } cases[] = {
      {"Österreich", "osterreich", std::weak_ordering::equivalent},
      {"ÉMIRATS", "emirats", std::weak_ordering::equivalent},
      {"Niederlande", "Österreich", std::weak_ordering::less},
      {"Polen", "Österreich", std::weak_ordering::greater},
      {"", "Albania", std::weak_ordering::less},
      {"Émirats", "Espagne", std::weak_ordering::less},
  };
  for (const auto& c : cases) {
    MTCountrySelectorDO a("A", "a", std::nullopt);
    MTCountrySelectorDO b("B", "b", std::nullopt);
    a.setFormattedName(c.a);
    b.setFormattedName(c.b);
    EXPECT_TRUE(a.compare(&b) == c.expected) << c.a << " / " << c.b;
  }
  MTCountrySelectorDO same("X", std::nullopt, std::nullopt);
  same.setFormattedName("Zed");
  EXPECT_TRUE(same.compare(&same) == std::weak_ordering::equivalent);
  // Nothing to compare with: the receiver comes first.
  EXPECT_TRUE(same.compare(nullptr) == std::weak_ordering::less);
}

// The extra country joins the fixture's catalogue instead of replacing it, so finding it at row 0
// shows that the empty name sorts before real names such as "Belgium".
TEST_F(CountrySelectorTest, ReportsCountriesWithoutTitleWithTheEmptyName) {
  KVCountry::persistCountryWithIdentifier("XX", foundation::Json::object(), true);
  EXPECT_EQ(MTCountrySelectorPresenter::mt_formattedName(std::nullopt), "");
  open();
  EXPECT_EQ(presenter_->itemAtIndex(0, 0)->identifier(), "XX");
  EXPECT_EQ(presenter_->itemAtIndex(0, 0)->formattedName(), "");
}

// Runs the same steps in both idioms. Each round opens the module anew and so gets a fresh
// delegate, which is why the record holds one "UK" every time and not two after the second round.
TEST_F(CountrySelectorTest, MarksTheApplicationCountryAndReportsATapOnItOnce) {
  setAppCountry("UK");
  for (auto idiom : {Idiom::Phone, Idiom::Pad}) {
    SCOPED_TRACE(idiom == Idiom::Pad ? "tablet" : "phone");
    openOnScreen(idiom);
    const int uk = rowOf("UK");
    ASSERT_EQ(presenter_->currentIndex(), uk);
    EXPECT_EQ(markedRows(), std::vector<int>{uk});
    tapRow(uk);
    EXPECT_EQ(delegate_->chosen, std::vector<std::string>{"UK"});
    // Tapping the marked row takes its mark away but still chooses it.
    EXPECT_EQ(markedRows(), std::vector<int>{});
    // The table's selection has to go together with the mark, or the row would still count as
    // selected without showing it.
    EXPECT_FALSE(screen_->selectedIndexPath());
  }
}

// The second tap starts from a mark set by the first tap, not by the application country, so both
// origins of a mark are shown to be cleared when it moves. The delegate hears both choices in the
// order of the taps.
TEST_F(CountrySelectorTest, TappingAnotherRowMovesTheMarkAndReportsThatCountry) {
  setAppCountry("DE");
  openOnScreen(Idiom::Phone);
  const int de = rowOf("DE");
  const int fr = rowOf("FR");
  ASSERT_EQ(markedRows(), std::vector<int>{de});
  tapRow(fr);
  EXPECT_EQ(delegate_->chosen, std::vector<std::string>{"FR"});
  EXPECT_EQ(markedRows(), std::vector<int>{fr});
  tapRow(rowOf("US"));
  EXPECT_EQ(delegate_->chosen, (std::vector<std::string>{"FR", "US"}));
  EXPECT_EQ(markedRows(), std::vector<int>{rowOf("US")});
}

TEST_F(CountrySelectorTest, ADelegateThatIsGoneHearsNothing) {
  setAppCountry("UK");
  openOnScreen(Idiom::Phone);
  // Has to come after the opening, since open() makes a new delegate. With no recorder left to
  // ask, the test checks that the tap still works and moves the mark.
  delegate_.reset();
  tapRow(rowOf("FR"));
  EXPECT_EQ(markedRows(), std::vector<int>{rowOf("FR")});
}

// The first preferred language matters only for Canada. With "fr" in front the guess is "CA_FR";
// with "en" in front, or with "fr-CA", it is "CA".
struct CarrierCase {
  const char* name;
  std::optional<std::string> carrier;
  std::vector<std::string> languages;
  std::optional<std::string> expected;  // the marked country on the first opening
};

class CarrierGuessTest : public CountrySelectorTest, public ::testing::WithParamInterface<CarrierCase> {
 protected:
  void TearDown() override {
    // The preferred languages are set for the whole process, so the override is taken away before
    // later tests run.
    foundation::Locale::setPreferredLanguages(std::nullopt);
    CountrySelectorTest::TearDown();
  }
};

// Without an application country the carrier guesses, once per process, and nothing is stored.
TEST_P(CarrierGuessTest, GuessesTheCountryFromTheCarrierOnlyOnce) {
  const auto& c = GetParam();
  setAppCountry(std::nullopt);
  foundation::Locale::setPreferredLanguages(c.languages);
  const auto carrier = c.carrier;
  // The function owns a copy of the carrier code, so it doesn't depend on this test's locals for
  // as long as it stays installed.
  MTCountrySelectorDataManager::setCarrierCountryCode([carrier] { return carrier; });
  open();
  if (c.expected) {
    EXPECT_EQ(presenter_->currentIndex(), rowOf(*c.expected));
    // Guards the dereference in the next check, which ties the table's selection to the
    // presenter's index in section 0.
    ASSERT_TRUE(presenter_->currentIndex());
    EXPECT_EQ(screen_->selectedIndexPath(), (ui::IndexPath{0, *presenter_->currentIndex()}));
  } else {
    EXPECT_FALSE(presenter_->currentIndex());
    EXPECT_FALSE(screen_->selectedIndexPath());
  }
  // A guess marks a row but must not be written to the configuration, where it would look like a
  // country the user had chosen.
  EXPECT_FALSE(configuration()->appCountry());
  open();
  EXPECT_FALSE(presenter_->currentIndex()) << "the guess is made once per process";
}

// The carrier's "GB" has to become the catalogue's "UK". The lower-case "gb" and a code whose
// country is not in the catalogue, "JP", leave the list without a mark instead of picking some
// row.
INSTANTIATE_TEST_SUITE_P(
    Carriers, CarrierGuessTest,
    ::testing::Values(CarrierCase{"NoCarrier", std::nullopt, {"en"}, std::nullopt},
                      CarrierCase{"GreatBritainIsUK", "GB", {"en"}, "UK"},
                      CarrierCase{"CanadaInFrench", "CA", {"fr", "en"}, "CA_FR"},
                      CarrierCase{"CanadaInCanadianFrench", "CA", {"fr-CA"}, "CA"},
                      CarrierCase{"CanadaInEnglish", "CA", {"en", "fr"}, "CA"},
                      CarrierCase{"Germany", "DE", {"de"}, "DE"},
                      CarrierCase{"LowerCaseIsNotMapped", "gb", {"en"}, std::nullopt},
                      CarrierCase{"NotInTheCatalogue", "JP", {"ja"}, std::nullopt}),
    [](const ::testing::TestParamInfo<CarrierCase>& info) { return std::string(info.param.name); });

// Both sources are present and disagree, so the marked row tells which one was used: France from
// the configuration, not the United Kingdom from the carrier.
TEST_F(CountrySelectorTest, TheApplicationCountryWinsOverTheCarrier) {
  setAppCountry("FR");
  MTCountrySelectorDataManager::setCarrierCountryCode([] { return std::optional<std::string>("GB"); });
  open();
  EXPECT_EQ(presenter_->currentIndex(), rowOf("FR"));
}

TEST_F(CountrySelectorTest, AnEmptyCatalogueGivesAnEmptyListAndNothingToChoose) {
  KVCountry::deleteAll();
  openOnScreen(Idiom::Phone);
  EXPECT_EQ(presenter_->numberOfItemsInSection(0), 0);
  EXPECT_EQ(screen_->tableView()->numberOfRows(0), 0);
  EXPECT_FALSE(presenter_->currentIndex());
  // With no row to tap, the selection event is sent directly with no index; the delegate must not
  // hear of it.
  presenter_->eventItemSelected(std::nullopt);
  EXPECT_TRUE(delegate_->chosen.empty());
}

TEST_F(CountrySelectorTest, RowsTakeTheIdiomsLookAndAGreenMark) {
  setAppCountry("UK");
  for (auto idiom : {Idiom::Phone, Idiom::Pad}) {
    const std::string name = idiom == Idiom::Pad ? "tablet" : "phone";
    SCOPED_TRACE(name);
    openOnScreen(idiom);
    auto cell = screen_->tableView()->cellForRow({0, 0});
    ASSERT_TRUE(cell);
    // A plain label styled by the same function the row is expected to use. The test therefore
    // pins which style belongs to which idiom and keeps passing when the style itself changes its
    // font or colour.
    ui::Label expected;
    if (idiom == Idiom::Pad) {
      UILabelStyle::applyMenuActiveOptionStyle(expected);
    } else {
      UILabelStyle::applyRegular15MediumGrayLeftAlign(expected);
    }
    EXPECT_EQ(cell->textLabel()->font().fontName(), expected.font().fontName());
    EXPECT_EQ(cell->textLabel()->font().pointSize(), expected.font().pointSize());
    EXPECT_EQ(cell->textLabel()->textColor(), expected.textColor());
    EXPECT_EQ(cell->selectionStyle(), ui::TableViewCellSelectionStyle::None);
    // The check mark takes its colour from the table's tint, so the tint stands for the mark here.
    EXPECT_EQ(screen_->tableView()->tintColor(), UIColorMerchant::MTKolvaneGreenColor());
    EXPECT_EQ(screen_->view()->backgroundColor(), ui::Color::white());
    ui::Renderer::Report report;
    ASSERT_TRUE(render(name + "-country-selector", &report));
    for (const char* text : {"Belgium", "Canada (Français)", "Germany"}) {
      EXPECT_TRUE(report.findText(text)) << text;
    }
  }
}

}  // namespace
