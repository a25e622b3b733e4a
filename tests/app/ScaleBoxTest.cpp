// The frame's scale box: its label and items, the document's scale shown in it (a preset
// selected or the ninth item written), a choice applied to the document, "自動" fitting the
// document, and the list opening that stops playback first.
#include "TestWaveOut.h"
#include "WaitUntil.h"
#include "WavFixture.h"
#include "app/main.h"
#include "audio/UOnsetu.h"
#include "audio/ViewGeometry.h"
#include "document/UEditForm.h"
#include "output/LowLVPCM.h"
#include "view/NumberFormat.h"
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLocale>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTimer>
#include <QToolButton>
#include <clocale>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

class ScaleBox : public testing::Test {
protected:
    void SetUp() override {
        Form.MakeDevice = [this] {
            auto device = std::make_unique<TTestWaveOut>();
            Device = device.get();
            return device;
        };
        Form.show();
    }
    TEditForm* NewDocumentWithSound(uint32_t Frames) {
        TEditForm* document = Form.NewDocument();
        const std::string path =
            Dir.Write("s.wav", testwav::Canonical(1, 11025, 8, testwav::Pattern(1, 8, Frames)));
        document->SetSource(FindOrOpenSource(path));
        document->UpdateCommandState();
        return document;
    }
    // Picks an item as the user does.
    void Choose(int Index) {
        Form.ComboBox1->setCurrentIndex(Index);
        emit Form.ComboBox1->activated(Index);
    }
    static QString Fixed(const char* Text) {
        return QString::fromLatin1(Text).replace('.', QLocale().decimalPoint());
    }

    testwav::TempDir Dir;
    TTestWaveOut* Device = nullptr; // the last document's
    TForm1 Form;
};

// A C library locale whose decimal separator is a comma, made for the test with localedef:
// only its number category matters. Restores the C locale when it goes.
class TCommaLocale {
public:
    explicit TCommaLocale(const testwav::TempDir& Dir) {
        const std::string text = "LC_NUMERIC\ndecimal_point \",\"\nthousands_sep \".\"\n"
                                 "grouping 3;3\nEND LC_NUMERIC\n";
        const std::string definition =
            Dir.Write("comma.def", testwav::Bytes(text.begin(), text.end()));
        const std::string command =
            "localedef -c -i " + definition + " -f UTF-8 " + Dir.Path("comma") + " >/dev/null 2>&1";
        std::system(command.c_str());
        ::setenv("LOCPATH", Dir.Path("").c_str(), 1);
        Set = std::setlocale(LC_NUMERIC, "comma") != nullptr;
    }
    ~TCommaLocale() {
        std::setlocale(LC_NUMERIC, "C");
        ::unsetenv("LOCPATH");
    }
    bool Set = false;
};

TEST_F(ScaleBox, LabelAndNineItemsDisabledWithoutADocument) {
    EXPECT_EQ(Form.Label1->text(), QStringLiteral("スケール"));
    QStringList items;
    for (int i = 0; i < Form.ComboBox1->count(); ++i)
        items << Form.ComboBox1->itemText(i);
    EXPECT_EQ(items, QStringList({"0.001", "0.005", "0.01", "0.05", "0.1", "0.5", "1", "5",
                                  QStringLiteral("自動")}));
    EXPECT_FALSE(Form.ComboBox1->isEditable());
    EXPECT_EQ(Form.ComboBox1->maxVisibleItems(), 10);
    EXPECT_GE(Form.ComboBox1->width(), 49);
    EXPECT_EQ(Form.ComboBox1->toolTip(), QStringLiteral("表示スケール(秒／スケール)"));
    EXPECT_FALSE(Form.ComboBox1->isEnabled());
}

// Every text the box shows fits its text field whole: the presets, "自動", and the ninth
// item's scale of a long document.
TEST_F(ScaleBox, IsWideEnoughForEveryValueItShows) {
    QComboBox& box = *Form.ComboBox1;
    QStyleOptionComboBox option;
    option.initFrom(&box);
    option.rect = box.rect();
    const int field =
        box.style()
            ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &box)
            .width();
    QStringList texts;
    for (int i = 0; i < box.count(); ++i)
        texts << box.itemText(i);
    texts << FormatFixed(FitScale(10 * 3600, 600), 3, 3); // ten hours fitted: 60.000
    for (const QString& text : texts)
        EXPECT_LE(box.fontMetrics().horizontalAdvance(text), field) << text.toStdString();
}

TEST_F(ScaleBox, ShowsTheScaleAndAppliesAChoice) {
    TEditForm* document = NewDocumentWithSound(11025 * 20);
    EXPECT_TRUE(Form.ComboBox1->isEnabled());
    EXPECT_EQ(Form.ComboBox1->currentText(), QStringLiteral("0.01"));

    // A scale that is no preset: the ninth item shows it with three decimals.
    document->SetScale(0.02L);
    document->UpdateCommandState();
    EXPECT_EQ(Form.ComboBox1->currentIndex(), 8);
    EXPECT_EQ(Form.ComboBox1->currentText(), Fixed("0.020"));

    const struct {
        int Index;
        Extended Scale;
    } choices[] = {{3, 0.05L}, {0, 0.001L}, {7, 5}};
    for (const auto& c : choices) {
        Choose(c.Index);
        EXPECT_EQ(document->SecPerPixel, c.Scale) << c.Index;
        document->UpdateCommandState();
        EXPECT_EQ(Form.ComboBox1->currentIndex(), c.Index);
    }
}

TEST_F(ScaleBox, TheNinthItemFitsTheDocumentAndReadsAutomaticWhileTheListIsOpen) {
    TEditForm* document = NewDocumentWithSound(11025 * 7);
    Form.ComboBox1->showPopup();
    EXPECT_EQ(Form.ComboBox1->itemText(8), QStringLiteral("自動"));
    EXPECT_EQ(Form.ComboBox1->currentIndex(), 2); // still the selected scale
    Form.ComboBox1->hidePopup();
    Choose(8);
    const Extended fitted = FitScale(document->DocLength, document->Image4->width());
    EXPECT_EQ(document->SecPerPixel, fitted);
    EXPECT_EQ(Form.ComboBox1->currentIndex(), 8);
    EXPECT_EQ(Form.ComboBox1->itemText(8), FormatFixed(fitted, 3, 3));
    Form.ComboBox1->showPopup();
    EXPECT_EQ(Form.ComboBox1->itemText(8), QStringLiteral("自動"));
    Form.ComboBox1->hidePopup();
}

// The timer's ticks, or any other refresh, while the list is open leave "自動" in place, and
// choosing the ninth item always fits the document.
TEST_F(ScaleBox, AutomaticFitsAnIdleDocumentAfterTheTimerHadTime) {
    TEditForm* document = NewDocumentWithSound(11025 * 7);
    Form.ComboBox1->showPopup();
    // Wait until no timer of the document runs any more (on an idle document none starts).
    ASSERT_TRUE(WaitUntil([&] { return !document->Timer1->isActive(); }, std::chrono::seconds(5),
                          [] { QApplication::processEvents(); }));
    document->UpdateCommandState(); // a refresh while the list is open
    EXPECT_EQ(Form.ComboBox1->itemText(8), QStringLiteral("自動"));
    Form.ComboBox1->hidePopup();
    Choose(8);
    EXPECT_EQ(document->SecPerPixel, FitScale(document->DocLength, document->Image4->width()));
    EXPECT_FALSE(document->Playing);
    EXPECT_EQ(document->LowLVPCM1->lhWaveOut(), 0);
}

// A list closed without a choice shows the document's scale in the ninth item again.
TEST_F(ScaleBox, ClosingTheListUnchosenShowsTheScaleAgain) {
    TEditForm* document = NewDocumentWithSound(11025 * 7);
    document->SetScale(0.02L);
    document->UpdateCommandState();
    Form.ComboBox1->showPopup();
    ASSERT_EQ(Form.ComboBox1->currentText(), QStringLiteral("自動"));
    Form.ComboBox1->hidePopup();
    EXPECT_TRUE(WaitUntil([&] { return Form.ComboBox1->currentText() == Fixed("0.020"); },
                          std::chrono::seconds(5), [] { QApplication::processEvents(); }));
    EXPECT_EQ(Form.ComboBox1->currentIndex(), 8);
    EXPECT_EQ(document->SecPerPixel, 0.02L);
}

TEST_F(ScaleBox, OpeningTheListLeavesAPausedDocumentPaused) {
    TEditForm* document = NewDocumentWithSound(11025 * 10);
    Form.ToolButton15->click();
    Form.ToolButton17->click(); // pause
    ASSERT_TRUE(Device->IsPaused());
    Form.ComboBox1->showPopup();
    EXPECT_TRUE(Device->IsPaused());
    EXPECT_FALSE(document->Playing);
    EXPECT_FALSE(document->Timer1->isActive());
    Form.ComboBox1->hidePopup();
    document->StopPlayback();
}

// The presets are read the same whatever the C library's locale says of decimal separators:
// each sets its scale and shows selected for it.
TEST_F(ScaleBox, PresetsAreReadWhateverTheLocale) {
    TEditForm* document = NewDocumentWithSound(11025 * 10);
    const TCommaLocale comma(Dir);
    ASSERT_TRUE(comma.Set) << "localedef could not make a comma locale";
    const Extended presets[] = {0.001L, 0.005L, 0.01L, 0.05L, 0.1L, 0.5L, 1, 5};
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        Choose(i);
        EXPECT_EQ(document->SecPerPixel, presets[i]);
        document->SetScale(presets[i]);
        document->UpdateCommandState();
        EXPECT_EQ(Form.ComboBox1->currentIndex(), i);
    }
}

TEST_F(ScaleBox, OpeningTheListStopsPlayback) {
    TEditForm* document = NewDocumentWithSound(11025 * 10);
    Form.ToolButton15->click();
    ASSERT_TRUE(document->Playing);
    Form.ComboBox1->showPopup();
    EXPECT_FALSE(document->Playing);
    EXPECT_TRUE(Form.P1->isEnabled());
    Form.ComboBox1->hidePopup();
    Form.S2->trigger(); // leaves nothing open behind
}

} // namespace
