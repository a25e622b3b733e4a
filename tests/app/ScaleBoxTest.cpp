// The frame's scale box: its label and items, the document's scale shown in it (a preset
// selected or the ninth item written), a choice applied to the document, "自動" fitting the
// document, and the list opening that stops playback first.
#include "TestWaveOut.h"
#include "WavFixture.h"
#include "app/main.h"
#include "audio/UOnsetu.h"
#include "audio/ViewGeometry.h"
#include "document/NumberFormat.h"
#include "document/UEditForm.h"
#include "output/LowLVPCM.h"
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLocale>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

class ScaleBox : public testing::Test {
protected:
    void SetUp() override {
        Form.MakeDevice = [] { return std::make_unique<TTestWaveOut>(); };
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
    TForm1 Form;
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
    EXPECT_EQ(Form.ComboBox1->width(), 49);
    EXPECT_EQ(Form.ComboBox1->toolTip(), QStringLiteral("表示スケール(秒／スケール)"));
    EXPECT_FALSE(Form.ComboBox1->isEnabled());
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
