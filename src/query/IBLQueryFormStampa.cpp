// Printing the answer from the query window: the print options, then the
// road of the chosen report kind.
#include "query/IBLQueryForm.h"

#include "dialogs/FrameDialog.h"
#include "dialogs/RadioGroup.h"
#include "output/GenTabStForm.h"
#include "output/StampaLst.h"
#include "output/TestoStampa.h"
#include "output/TitStForm.h"
#include "platform/Format.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "query/Protetto.h"
#include "query/RispostaQuery.h"

#include <QCheckBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFontDialog>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace melvorn::query {
namespace {

// Passed as the first argument of both print calls below, so the standard and the advanced print
// ask the list engine for the same output.
constexpr int kAnteprima = 512; // the list engine's preview

// Only an orientation of 1 in the options dialog gives landscape; 0 or any other value gives
// portrait.
output::OrientamentoPagina Orientamento(const output::TTitStForm &t)
{
    return t.Orientamento() == 1 ? output::OrientamentoPagina::Orizzontale : output::OrientamentoPagina::Verticale;
}

// A project in the bin folder's "Report"; the bin folder comes as stored,
// with or without a final separator.
QString ProgettoProprio(const QString &Bin, const QString &Nome, const char *Estensione)
{
    // The relative part is fixed under Report, e.g. Nome "Vendite" with ".lst" gives
    // Report\Vendite.lst, which joinPath puts under Bin.
    return paths::joinPath(Bin, QStringLiteral("Report\\") + Nome + QLatin1String(Estensione));
}

QString ProgettoTemporaneo(const QString &Bin, const char *Estensione)
{
    // Every print with no report name of its own writes and reads this one scratch project, so
    // each write replaces the one before.
    return ProgettoProprio(Bin, QStringLiteral("KVTTemp"), Estensione);
}

} // namespace

// Without a local table, Descrizione() is returned as it is and Locale is not touched. Otherwise
// Locale gets the answer's field names and kinds, then every row in order, and the source points
// at Locale alone. Locale must therefore outlive the returned description.
output::DescrizioneRisposta TIBLQueryForm::DescrizioneStampa(db::MemTable &Locale) const
{
    output::DescrizioneRisposta d = Descrizione();
    const TRispostaQuery &r = TabRispTmp();
    if (!r.TabellaLocale())
        return d;
    Locale.clearFields();
    for (int c = 0; c < r.FieldCount(); ++c)
        Locale.addField(r.FieldName(c), r.FieldKind(c));
    for (int riga = 0; riga < r.RecordCount(); ++riga) {
        Locale.append();
        for (int c = 0; c < r.FieldCount(); ++c)
            Locale.setValue(c, r.Valore(riga, c));
        Locale.post();
    }
    d.Sorgente = output::SorgenteRisposta{{}, nullptr, &Locale};
    return d;
}

void TIBLQueryForm::ButtonStampaClick()
{
    QString bin = m_directoryBin;
    // An empty bin folder, or one equal to C:\WINDOWS in any case, is replaced by the working
    // directory with a final '/'.
    if (bin.isEmpty() || bin.compare(QStringLiteral("C:\\WINDOWS"), Qt::CaseInsensitive) == 0)
        bin = QDir::currentPath() + QLatin1Char('/');
    // Keeps the printed width of the one-record view between 45 and 100 before any pages are built
    // from it, e.g. 30 becomes 45 and 120 becomes 100.
    LarghezzaStampa = std::clamp(LarghezzaStampa, 45, 100);

    QString titolo = QStringLiteral("Ditta: ") + m_ditta + QStringLiteral(" Tabella: ") + m_nomeTabella +
                     QStringLiteral("  Data: ") + format::dateToText(QDate::currentDate());
    QString note;
    bool numeraPagine = true;
    output::TTitStForm t(this, titolo, numeraPagine, m_ditta, note);
    t.setFont(font());
    // Each handler uses the dialog as its context, so its connection ends with the dialog. The
    // designer runs inside Protetto, so its failure is shown over the options dialog.
    connect(t.ButtonEditReport, &QPushButton::clicked, &t,
            [this, &t, bin] { Protetto(&t, [&] { ButtonEditReportClick(t, bin); }); });
    connect(t.ButtonFontStampa, &QPushButton::clicked, &t, [this, &t] {
        // The font dialog starts from the dialog's current print font; only an accepted choice is
        // written back to FontDialog1.
        QFontDialog dialogo(t.FontDialog1, &t);
        dialogo.setObjectName(QStringLiteral("FontDialog1"));
        ButtonFontStampaClick(dialogo);
        if (dialogo.result() == QDialog::Accepted)
            t.FontDialog1 = dialogo.selectedFont();
    });
    connect(t.CheckStampaMemoEstesi, &QCheckBox::toggled, &t, [this] { EditMemoEstesiClick(); });
    connect(t.CheckNumeraPagine, &QCheckBox::toggled, &t, [this] { EditMemoEstesiClick(); });
    connect(t.RadioGroup2, &dialogs::TRadioGroup::ItemScelto, &t, [this] { CambiamentoOpzioni(); });
    t.CartellaReport = paths::joinPath(bin, QStringLiteral("Report"));

    // A query font of the BorlandTE family is not handed to the dialog. Any other becomes the
    // dialog's font, and also the print font when the advanced kind (0) is selected.
    if (FontQuery.family() != QStringLiteral("BorlandTE")) {
        t.Font = FontQuery;
        if (t.TipoReport() == 0)
            t.FontDialog1 = FontQuery;
    }
    // Copied before and after exec, so FontStampa holds the dialog's last font even when the print
    // is cancelled below.
    FontStampa.Font = t.FontDialog1;
    t.exec();
    FontStampa.Font = t.FontDialog1;
    if (t.Risultato != 1)
        return;

    const int tipo = t.TipoReport();
    // A change of kind makes the last project stale; the same kind keeps FileLSTValido as the
    // handlers left it.
    if (tipo != TipoFileLST) {
        TipoFileLST = tipo;
        FileLSTValido = false;
    }
    NumeraPagineLST = t.CheckNumeraPagine->isChecked();
    MemoEstesiLST = t.CheckStampaMemoEstesi->isChecked();
    // Kinds 1 and 2 both need text pages; a kind other than 0, 1 or 2 prints nothing.
    if (tipo == 1 || tipo == 2)
        StampaTesto(t, bin, titolo, note, numeraPagine);
    else if (tipo == 0)
        StampaAvanzata(t, bin, titolo, note, numeraPagine);
}

void TIBLQueryForm::StampaTesto(output::TTitStForm &TitSt, const QString &DirectoryBin, const QString &Titolo,
                                const QString &Note, bool NumeraPagine)
{
    db::MemTable locale;
    const output::DescrizioneRisposta risposta = DescrizioneStampa(locale);
    std::unique_ptr<output::TGenTabStForm> pagine;
    try {
        // The busy frame lives only inside the try block, so it closes once the pages are built or
        // their generation fails. An ErroreTestoStampa is shown as a warning and nothing prints.
        const std::unique_ptr<dialogs::TFrameDialog> occupato(
            dialogs::MostraFrameDialog(this, QStringLiteral("Preparazione alla stampa in corso..."), false));
        pagine = output::GeneraPagineTesto(
            risposta, {Titolo, Note, NumeraPagine, TitSt.MemoEstesi == QStringLiteral("Si"), LarghezzaStampa});
    } catch (const output::ErroreTestoStampa &e) {
        messages::warning(e.message(), {}, this);
        return;
    }
    // Kind 2 prints the pages with the second engine and needs no report project.
    if (TitSt.TipoReport() == 2) {
        output::StampaTestoPE(*pagine, DirectoryBin, TitSt.NomeReport, this);
        return;
    }
    QString file = ProgettoTemporaneo(DirectoryBin, ".lst");
    // Without a report name the standard project is written afresh into the scratch file on every
    // print; with a name, the user's project is used unwritten.
    if (TitSt.NomeReport.isEmpty())
        CreaFileLSTStandard(file);
    else
        file = ProgettoProprio(DirectoryBin, TitSt.NomeReport, ".lst");
    output::TStampaLst stampa(risposta, this);
    stampa.Titolo = Titolo;
    stampa.Note = Note;
    stampa.NumeraPagine = NumeraPagine;
    stampa.StampaReportLSTStandard(kAnteprima, file, pagine->PosizioneTestatT(), pagine->PosizioneRigheT());
}

void TIBLQueryForm::StampaAvanzata(output::TTitStForm &TitSt, const QString &DirectoryBin, const QString &Titolo,
                                   const QString &Note, bool NumeraPagine)
{
    // Starts from the scratch project. It is rewritten only when stale, and an existing user
    // project takes its place.
    QString file = ProgettoTemporaneo(DirectoryBin, ".lst");
    if (TitSt.NomeReport.isEmpty()) {
        if (!FileLSTValido)
            CreaFileLSTAvanzato(ProgettoTemporaneo(DirectoryBin, ".Lst"), Orientamento(TitSt));
    } else {
        const QString proprio = ProgettoProprio(DirectoryBin, TitSt.NomeReport, ".lst");
        if (QFile::exists(paths::toLocalPath(proprio))) {
            file = proprio;
        } else {
            // A named project that is missing falls back, once confirmed, to a freshly written
            // scratch project; declining prints nothing.
            if (!messages::confirm(QStringLiteral("Report di tipo LST non trovato. Stampo con tracciati standard?"), {},
                                   this))
                return;
            CreaFileLSTAvanzato(ProgettoTemporaneo(DirectoryBin, ".Lst"), Orientamento(TitSt));
        }
    }
    db::MemTable locale;
    output::TStampaLst stampa(DescrizioneStampa(locale), this);
    stampa.Titolo = Titolo;
    stampa.Note = Note;
    stampa.NumeraPagine = NumeraPagine;
    // Cleared whatever happens, so that the next print writes the project again.
    FileLSTValido = false;
    stampa.StampaReportLstAvanzato(kAnteprima, file);
}

void TIBLQueryForm::ButtonEditReportClick(output::TTitStForm &TitSt, const QString &DirectoryBin)
{
    // Kind 2 has no designer and returns early. Title, notes and numbering are read from the
    // dialog's fields as they stand, not from values confirmed earlier.
    const int tipo = TitSt.TipoReport();
    const QString nome = TitSt.EditNomeReport->text();
    // A project written now follows the switches as they stand in the dialog.
    NumeraPagineLST = TitSt.CheckNumeraPagine->isChecked();
    MemoEstesiLST = TitSt.CheckStampaMemoEstesi->isChecked();
    QString file;
    if (tipo == 0) {
        file = nome.isEmpty() ? ProgettoTemporaneo(DirectoryBin, ".lst")
                              : ProgettoProprio(DirectoryBin, nome, ".lst");
        if (nome.isEmpty()) {
            // A scratch project last written as the other kind cannot be reused, e.g. TipoFileLST
            // 1 with tipo 0 forces a rewrite.
            if (TipoFileLST != 0)
                FileLSTValido = false;
            if (!FileLSTValido)
                CreaFileLSTAvanzato(file, Orientamento(TitSt));
        }
    } else if (tipo == 1) {
        file = nome.isEmpty() ? ProgettoTemporaneo(DirectoryBin, ".lst")
                              : ProgettoProprio(DirectoryBin, nome, ".LST");
        if (nome.isEmpty()) {
            if (TipoFileLST != 1)
                FileLSTValido = false;
            if (!FileLSTValido)
                CreaFileLSTStandard(file);
        }
    } else {
        return;
    }
    db::MemTable locale;
    output::TStampaLst stampa(DescrizioneStampa(locale), this);
    stampa.Titolo = TitSt.EditTitolo->text();
    stampa.Note = TitSt.EditNoteDefault->text();
    stampa.NumeraPagine = TitSt.CheckNumeraPagine->isChecked();
    stampa.EditaReport(tipo, file, &TitSt);
}

} // namespace melvorn::query
