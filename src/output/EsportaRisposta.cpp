/*
 * Runs the export dialog for a query answer and sends the answer down the road the user picked:
 * text file, text turned into XLS, table copy, spreadsheet library or office suite. EsportaNuovo
 * serves every road, then starts the spreadsheet program for the open and merge results.
 * EsportaVecchio writes only the text file, from the rows the window holds, through LeggiTutto and
 * Valore. Both use Dialogo and Opzioni, and only EsportaNuovo raises the window's running flag,
 * while a text file is written.
 */
#include "output/EsportaRisposta.h"

#include "output/CopiaTabella.h"
#include "output/ErroreEsportazione.h"
#include "output/EsportaFoglio.h"
#include "output/FileTesto.h"
#include "output/QIBEspForm.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "platform/ProgrammiEsterni.h"
#include "platform/ScritturaFile.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>

#include <memory>

namespace melvorn::output {
namespace {

const QString kFatto = QStringLiteral("EXPORT SU FILE TERMINATO !!!");

// The window's running mark, cleared whatever ends the text file.
class MarcaInCorso
{
public:
    // A null pointer is accepted and left alone at both ends.
    explicit MarcaInCorso(bool *marca) : m_marca(marca)
    {
        if (m_marca)
            *m_marca = true;
    }
    ~MarcaInCorso()
    {
        if (m_marca)
            *m_marca = false;
    }
    MarcaInCorso(const MarcaInCorso &) = delete;
    MarcaInCorso &operator=(const MarcaInCorso &) = delete;

private:
    bool *m_marca;
};

// The export dialog, run: the file name (the answer's table's, or the
// caller's) and the separator come back as the user chose them.
std::unique_ptr<TQIBEspForm> Dialogo(const EsportazioneRisposta &E, QString &Separatore, QString &NomeFile)
{
    const DescrizioneRisposta &r = E.Risposta;
    // Without a caller's name, the default is the answer's table in capitals plus .CSV: clienti
    // gives CLIENTI.CSV.
    NomeFile = E.NomeExport.isEmpty() ? r.NomeTabella.toUpper() + QStringLiteral(".CSV") : E.NomeExport;
    Separatore = QStringLiteral(";");
    std::unique_ptr<TQIBEspForm> d(
        E.Contesto ? TQIBEspForm::CreaConSessione(E.Finestra, E.Contesto, E.FileIni, r.Ditta, r.DirectoryBin,
                                                  r.DirectoryLavoro, Separatore, NomeFile)
                   : TQIBEspForm::Create(E.Finestra, E.FileIni, r.Ditta, r.DirectoryBin, r.DirectoryLavoro, Separatore,
                                         NomeFile));
    if (E.Finestra)
        d->setFont(E.Finestra->font());
    // The result is not checked here; the caller reads Risultato from the returned dialog.
    d->exec();
    return d;
}

OpzioniFileTesto Opzioni(const TQIBEspForm &d, const QString &Separatore)
{
    OpzioniFileTesto o;
    // Only the first character of the chosen separator is used; an empty choice falls back to ';'.
    o.Separatore = Separatore.isEmpty() ? QLatin1Char(';') : Separatore[0];
    o.LunghezzaFissa = d.ButtonLunghezzaFissa->isChecked();
    o.SaltaIntestazioni = d.CheckSaltaIntestazioni->isChecked();
    o.QualificaCampi = d.CheckQualificaCampi->isChecked();
    o.MemoEstesi = d.MemoEstesi == QStringLiteral("Si");
    // Plain RTF applies only with extended memos on, whatever its box shows.
    o.RTFInChiaro = o.MemoEstesi && d.CheckRTFInChiaro->isChecked();
    o.TagACapo = d.TagACapo;
    return o;
}

void ApriProgramma(const EsportazioneRisposta &E, const QString &File)
{
    // No loader and an empty parameter both end in the warning, with nothing started.
    const QString programma = E.CaricaParametro ? E.CaricaParametro(QStringLiteral("Programma riferimento Excel"))
                                                : QString();
    if (programma.isEmpty()) {
        messages::warning(QStringLiteral("Errore: specificare parametro \"Programma riferimento Excel\" nel quorvel.ini"),
                          {}, E.Finestra);
        return;
    }
    const QString locale = programmi::ProgrammaLocale(programma);
    // startDetached leaves the program running on its own after this returns.
    if (!QProcess::startDetached(locale, {paths::toLocalPath(File)}))
        messages::error(QStringLiteral("Impossibile avviare il programma \"%1\"").arg(programma), {}, E.Finestra);
}

} // namespace

void EsportaNuovo(const EsportazioneRisposta &E)
{
    const DescrizioneRisposta &r = E.Risposta;
    QString nomeFile, separatore;
    const std::unique_ptr<TQIBEspForm> d = Dialogo(E, separatore, nomeFile);
    const int risultato = d->Risultato;
    // Any other result ends here with nothing written.
    if (risultato != kRisultatoEsporta && risultato != kRisultatoApri && risultato != kRisultatoUnione)
        return;

    const QString tipo = d->TipoExport;
    const QString cartella = d->DirectoryExport;
    QString esportato = nomeFile;
    if (tipo == QStringLiteral("Testo")) {
        {
            // The mark is cleared when this inner block ends, before the done message shows.
            const MarcaInCorso marca(E.InCorso);
            EsportaFileTesto(r, esportato, Opzioni(*d, separatore), E.Finestra);
        }
        if (risultato == kRisultatoEsporta)
            messages::information(kFatto, {}, E.Finestra);
    } else if (tipo == QStringLiteral("ExcelL") || tipo == QStringLiteral("ExcelLTesto")) {
        OpzioniFileTesto opzioni = Opzioni(*d, separatore);
        // The XLS route gets one line per record with headings and no padding, whatever the dialog
        // set.
        opzioni.UnaRigaPerRecord = true;
        opzioni.LunghezzaFissa = false;
        opzioni.SaltaIntestazioni = false;
        esportato = paths::toLocalPath(CambiaEstensione(nomeFile, QStringLiteral(".xls")));
        // The text file and its UTF-8 copy go in a folder of ours beside
        // the XLS file: never over files of the user with those names.
        const file::CartellaDiLavoro lavoro = file::comeErrore<ErroreEsportazione>(
            [&] { return file::CartellaDiLavoro(QFileInfo(esportato).absolutePath()); });
        const QString testo =
            lavoro.filePath(QFileInfo(CambiaEstensione(esportato, QStringLiteral(".csv"))).fileName());
        {
            const MarcaInCorso marca(E.InCorso);
            EsportaFileTesto(r, testo, opzioni, E.Finestra);
        }
        std::vector<db::FieldKind> tipi;
        for (const CampoRisposta &c : r.Campi)
            tipi.push_back(c.Tipo);
        // Interrotta ends the export; Riuscita and Fallita go on to the opening step.
        if (EsportaExcelL(tipo == QStringLiteral("ExcelL"), testo, esportato, tipi, risultato, E.Finestra)
            == EsitoFoglio::Interrotta)
            return;
    } else if (tipo == QStringLiteral("IB")) {
        // The table copy takes its name from the dialog's field and never opens a program.
        CreaCopiaTabellaExportFDB(r.Sorgente, d->EditNomeFile->text(), E.Finestra);
        return;
    } else if (tipo == QStringLiteral("Excel") || tipo == QStringLiteral("ExcelX")) {
        if (EsportaExcel(tipo == QStringLiteral("ExcelX"), r.Sorgente, paths::toLocalPath(cartella),
                         d->EditNomeFile->text(), d->EditExcelPreimpostato->text(), risultato, E.Finestra)
            == EsitoFoglio::Interrotta)
            return;
    } else {
        // Any type not matched above lands here; only LibreOfficeXLS picks XLS, and every other
        // type picks XLSX.
        const auto formato = tipo == QStringLiteral("LibreOfficeXLS") ? TSofficeConvertTo::Formato::Xls
                                                                      : TSofficeConvertTo::Formato::Xlsx;
        try {
            // False (the user declined the cut) ends quietly; a conversion failure is shown here,
            // while db::DbError goes on to the caller.
            if (!EsportaLibreOffice(formato, r.Sorgente, d->DirectoryExport, paths::toLocalPath(nomeFile),
                                    d->ProgrammaExcel, risultato == kRisultatoUnione, E.Finestra))
                return;
        } catch (const ErroreEsportazione &e) {
            messages::error(e.message(), {}, E.Finestra);
            return;
        }
    }

    if (risultato == kRisultatoApri || risultato == kRisultatoUnione) {
        // A LibreOffice XLSX merge opens the preset template instead of the file written.
        const bool modello = tipo == QStringLiteral("LibreOfficeXLSX") && risultato == kRisultatoUnione;
        ApriProgramma(E, modello ? d->EditExcelPreimpostato->text() : esportato);
    }
}

void EsportaVecchio(const EsportazioneRisposta &E)
{
    const DescrizioneRisposta &r = E.Risposta;
    QString nomeFile, separatore;
    const std::unique_ptr<TQIBEspForm> d = Dialogo(E, separatore, nomeFile);
    const int risultato = d->Risultato;
    // Only the text type with the export or open result is served; a merge ends here.
    if ((risultato != kRisultatoEsporta && risultato != kRisultatoApri) || d->TipoExport != QStringLiteral("Testo"))
        return;
    OpzioniFileTesto opzioni = Opzioni(*d, separatore);
    opzioni.SaltaIntestazioni = false;
    opzioni.QualificaCampi = false;

    // LeggiTutto fetches the rows not yet read and gives the count; without it no row is fed.
    const int righe = r.LeggiTutto ? r.LeggiTutto() : 0;
    // Both lambdas share riga, which starts at -1. With 3 rows, Prossimo answers true at 0, 1 and
    // 2 and false at 3, and Valore reads the current row.
    int riga = -1;
    RigheTesto sorgente;
    sorgente.Prossimo = [&riga, righe] { return ++riga < righe; };
    sorgente.Valore = [&r, &riga](int c) { return r.Valore(riga, c); };
    ScriviFileTesto(paths::toLocalPath(nomeFile), r.Campi, opzioni, sorgente);
    // Only the plain export is announced; this function starts no program.
    if (risultato == kRisultatoEsporta)
        messages::information(kFatto, {}, E.Finestra);
}

} // namespace melvorn::output
