/*
 * Builds a file dialog whose type list, name extension and encoder setting follow one table of
 * formats. Choosing a type, by the user or through ChooseType, ends in TypeChosen, which corrects
 * the extension in the name box and refills the setting row. A setting the user picks is kept per
 * type, so it comes back when that type is chosen again. The free functions read the same table to
 * turn names into types and types into suffixes.
 */
#include "document/MixSaveDialog.h"
#include "document/DocumentTexts.h"
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>
#include <array>
#include <vector>

namespace {

// Filter and SettingCaption refer to texts kept elsewhere and don't copy them, so those texts must
// outlive the static table.
struct TTypeRow {
    TMixFileType Type;
    const QString& Filter;
    const char* Suffix;
    // The setting's caption and the choices offered; none for WAV.
    const QString* SettingCaption;
    // These numbers become the combo box's item data and come back from Setting unchanged.
    std::vector<int> Choices;
    bool InKbps;
};

// The order of the rows is the order of the file-type list, and the first row that matches wins in
// the searches below.
const std::array<TTypeRow, 5>& TypeRows() {
    static const std::array<TTypeRow, 5> rows = {{
        {TMixFileType::Wav, SaveDialogFilter, "wav", nullptr, {}, false},
        {TMixFileType::Flac,
         FlacSaveFilter,
         "flac",
         &FlacLevelCaption,
         {0, 1, 2, 3, 4, 5, 6, 7, 8},
         false},
        {TMixFileType::Vorbis,
         VorbisSaveFilter,
         "ogg",
         &QualityCaption,
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
         false},
        {TMixFileType::Opus,
         OpusSaveFilter,
         "opus",
         &BitRateCaption,
         {32, 48, 64, 96, 128, 160, 192, 256},
         true},
        {TMixFileType::Mp3,
         Mp3SaveFilter,
         "mp3",
         &BitRateCaption,
         {64, 96, 128, 160, 192, 256, 320},
         true},
    }};
    return rows;
}

// The result of the search is used without a test, so each type passed in needs a row in the
// table.
const TTypeRow& RowOf(TMixFileType Type) {
    const auto& rows = TypeRows();
    return *std::find_if(rows.begin(), rows.end(),
                         [Type](const TTypeRow& Row) { return Row.Type == Type; });
}

// The two texts nest: a bit rate first gets its unit, and the default's text is then put around
// the result.
QString ChoiceText(const TTypeRow& Row, int Choice) {
    const QString value = Row.InKbps ? KbpsItem.arg(Choice) : QString::number(Choice);
    return Choice == EncoderSettingRange(Row.Type).Default ? DefaultSettingItem.arg(value) : value;
}

} // namespace

// Only the part after the last dot counts: "mix.v2.OGG" gives Vorbis, while "mix" has no suffix,
// matches no row and gives Otherwise.
TMixFileType MixFileTypeOfName(const std::string& Name, TMixFileType Otherwise) {
    const QString suffix = QFileInfo(QString::fromStdString(Name)).suffix();
    for (const TTypeRow& row : TypeRows())
        if (suffix.compare(QLatin1String(row.Suffix), Qt::CaseInsensitive) == 0) return row.Type;
    return Otherwise;
}

QString MixFileSuffix(TMixFileType Type) {
    return QLatin1String(RowOf(Type).Suffix);
}

// Keeps what stands before the first " (" of the filter; a filter without one is returned whole.
QString MixFileTypeName(TMixFileType Type) {
    const QString& filter = RowOf(Type).Filter;
    return filter.left(filter.indexOf(QStringLiteral(" (")));
}

TMixSaveDialog::TMixSaveDialog(QWidget* Parent) : QFileDialog(Parent) {
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    // The overwrite question is ours, and the dialog behaves the same on every desktop.
    setOptions(QFileDialog::DontConfirmOverwrite | QFileDialog::DontUseNativeDialog |
               QFileDialog::HideNameFilterDetails);
    QStringList filters;
    for (const TTypeRow& row : TypeRows())
        filters << row.Filter;
    setNameFilters(filters);
    setDefaultSuffix(MixFileSuffix(TMixFileType::Wav));

    SettingLabel = new QLabel(this);
    SettingLabel->setObjectName(QStringLiteral("settingLabel"));
    SettingBox = new QComboBox(this);
    SettingBox->setObjectName(QStringLiteral("settingCombo"));
    SettingLabel->setBuddy(SettingBox);
    // A row of its own under the file types, in the dialog's own grid.
    if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
        // Read once before anything is added, since adding the label makes the grid a row longer
        // and would put the box on the next row.
        const int row = grid->rowCount();
        grid->addWidget(SettingLabel, row, 0);
        grid->addWidget(SettingBox, row, 1);
    }
    connect(this, &QFileDialog::filterSelected, this, [this] { TypeChosen(); });
    // This signal comes from the user's picks only, so refilling the box in TypeChosen stores
    // nothing in Settings.
    connect(SettingBox, &QComboBox::activated, this,
            [this](int Index) { Settings[Shown] = SettingBox->itemData(Index).toInt(); });
    TypeChosen();
}

TMixFileType TMixSaveDialog::ChosenType() const {
    // Qt 6.4 gives the list's text, without the patterns that HideNameFilterDetails hides.
    const QString chosen = selectedNameFilter();
    for (const TTypeRow& row : TypeRows())
        if (row.Filter == chosen || MixFileTypeName(row.Type) == chosen) return row.Type;
    return TMixFileType::Wav;
}

// The filterSelected signal tells of the user's choice, so a type set from code has to bring the
// rest of the dialog along itself.
void TMixSaveDialog::ChooseType(TMixFileType Type) {
    selectNameFilter(RowOf(Type).Filter);
    TypeChosen();
}

TMixFileType TMixSaveDialog::TypeFor(const QString& Name) const {
    return MixFileTypeOfName(Name.toStdString(), ChosenType());
}

int TMixSaveDialog::Setting(TMixFileType Type) const {
    const auto chosen = Settings.find(Type);
    return chosen != Settings.end() ? chosen->second : EncoderSettingRange(Type).Default;
}

// The extension is added and replaces nothing: "song.v2" with Opus chosen becomes "song.v2.opus".
void TMixSaveDialog::Suggest(const QString& Folder, const QString& BaseName) {
    if (!Folder.isEmpty()) setDirectory(Folder);
    selectFile(BaseName.isEmpty() ? QString()
                                  : BaseName + QLatin1Char('.') + MixFileSuffix(ChosenType()));
}

void TMixSaveDialog::TypeChosen() {
    const TMixFileType type = ChosenType();
    const TTypeRow& row = RowOf(type);
    setDefaultSuffix(MixFileSuffix(type));
    // A name ending in a type's extension takes the new type's, as written in its row: the
    // toolkit has put the first pattern's (upper-case for WAV) there already.
    if (auto* nameBox = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
        const QString name = nameBox->text();
        const QFileInfo typed(name);
        const bool ours = std::any_of(TypeRows().begin(), TypeRows().end(), [&](const TTypeRow& R) {
            return typed.suffix().compare(QLatin1String(R.Suffix), Qt::CaseInsensitive) == 0;
        });
        // The comparison minds letter case: choosing FLAC turns "Mix.WAV" into "Mix.flac", and
        // choosing WAV turns it into "Mix.wav". A name with a foreign extension stays as typed.
        if (ours && typed.suffix() != QLatin1String(row.Suffix))
            nameBox->setText(name.left(name.size() - typed.suffix().size()) +
                             QLatin1String(row.Suffix));
    }
    Shown = type;
    SettingBox->clear();
    for (const int choice : row.Choices)
        SettingBox->addItem(ChoiceText(row, choice), choice);
    // For WAV the box is empty, findData gives -1 and nothing is selected.
    SettingBox->setCurrentIndex(SettingBox->findData(Setting(type)));
    const bool shown = row.SettingCaption != nullptr;
    SettingLabel->setText(shown ? *row.SettingCaption : QString());
    SettingLabel->setVisible(shown);
    SettingBox->setVisible(shown);
}
