/*
 * Converts a delimited text file to an XLS or XLSX workbook by running the office suite headless.
 * Converti calls Verifica first, which rejects missing folders, files and settings. It then calls
 * Esegui, which builds the command line with Argomenti, lets the converter write into a working
 * folder beside the output, and moves the finished file onto the output's name. Every failure on
 * that path ends as an ErroreEsportazione.
 */
#include "output/SofficeConvertTo.h"

#include "output/ErroreEsportazione.h"
#include "output/File.h"
#include "platform/Paths.h"
#include "platform/ProgrammiEsterni.h"
#include "platform/ScritturaFile.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>


namespace melvorn::output {

QString ColonnaExcel(int Numero)
{
    // This is base 26 with no zero digit: n - 1 shifts each digit into 0..25. For 28, 27 % 26
    // gives "B" and n becomes 27 / 26 = 1, which gives "A"; then 0 stops the loop, giving "AB".
    // Numbers below 1 skip the loop and give an empty string.
    QString lettere;
    for (int n = Numero; n > 0; n = (n - 1) / 26)
        lettere.prepend(QChar(u'A' + (n - 1) % 26));
    return lettere;
}

QString CartellaSofficeDaRegistro()
{
    return programmi::CartellaSoffice();
}

TSofficeConvertTo::TSofficeConvertTo() : CartellaProgramma(CartellaSofficeDaRegistro()) {}

void TSofficeConvertTo::Verifica() const
{
    // Each check throws at once, so only the first failing one is reported, in the order written.
    auto errore = [](const QString &testo) { throw ErroreEsportazione(testo); };
    if (CartellaProgramma.isEmpty())
        errore(QStringLiteral("Directory bin LibreOffice non specificata"));
    if (!TDirectory::Exists(CartellaProgramma))
        errore(QStringLiteral("Directory bin LibreOffice \"%1\" non trovata").arg(CartellaProgramma));
    if (FileInput.isEmpty())
        errore(QStringLiteral("File Input non specificato"));
    if (!TFile::Exists(FileInput))
        errore(QStringLiteral("File Input \"%1\" non trovato").arg(FileInput));
    if (TFile::IsInUse(FileInput))
        errore(QStringLiteral("File %1 aperto in un'altra sessione").arg(FileInput));
    // The output only needs a name, since it may not exist yet; unlike the input, it gets no
    // existence check.
    if (FileOutput.isEmpty())
        errore(QStringLiteral("File Output non specificato"));
    if (TFile::IsInUse(FileOutput))
        errore(QStringLiteral("File %1 aperto in un'altra sessione").arg(FileOutput));
    // A null delimiter is an error only when fields are to be quoted; otherwise it is passed on as
    // code 0.
    if (CampiTraVirgoletteTesto && DelimitatoreTesto.isNull())
        errore(QStringLiteral("Text Delimiter non specificato"));
}

QStringList TSofficeConvertTo::Argomenti(const QString &CartellaUscita) const
{
    const bool xlsx = FormatoDestinazione == Formato::Xlsx;
    // The filter's tokens are the character codes of separator and delimiter, then the character
    // set number and the first row. With the defaults the option ends ":59,34,76,1,0,0,true".
    return {QStringLiteral("--headless"),
            QStringLiteral("--convert-to"),
            xlsx ? QStringLiteral("xlsx:Calc MS Excel 2007 XML") : QStringLiteral("xls:MS Excel 97"),
            QStringLiteral("--infilter=Text - txt - csv (StarCalc):%1,%2,%3,%4,0,0,%5")
                .arg(Separatore.unicode())
                .arg(DelimitatoreTesto.unicode())
                .arg(SetCaratteri)
                .arg(PrimaRiga)
                .arg(CampiTraVirgoletteTesto ? QStringLiteral("true") : QStringLiteral("false")),
            QStringLiteral("--outdir"),
            CartellaUscita,
            paths::toLocalPath(FileInput)};
}

void TSofficeConvertTo::Esegui()
{
    const QString uscita = paths::toLocalPath(FileOutput);
    const QString estensione = FormatoDestinazione == Formato::Xlsx ? QStringLiteral(".xlsx") : QStringLiteral(".xls");
    // The converter writes into a folder of ours beside the output, under a
    // name of its choosing; only the finished file takes the output's name.
    const file::CartellaDiLavoro lavoro = file::comeErrore<ErroreEsportazione>(
        [&] { return file::CartellaDiLavoro(QFileInfo(uscita).absolutePath()); });
    // The converter keeps the input's base name and adds the target's extension: "dati.export.csv"
    // becomes "dati.export.xlsx".
    const QString convertito = QFileInfo(paths::toLocalPath(FileInput)).completeBaseName() + estensione;

    const processo::Esito esito = programmi::EseguiSoffice(CartellaProgramma, Argomenti(lavoro.percorso()));
    if (!esito.avviato)
        throw ErroreEsportazione(QStringLiteral("CreateProcess Error") + QStringLiteral("\r\n")
                                 + QDir(CartellaProgramma).filePath(QStringLiteral("soffice.bin"))
                                 + QStringLiteral(": ") + esito.erroreAvvio);
    // Any text on the error output fails the export, even when the exit code is 0.
    const QString errori = QString::fromLocal8Bit(esito.errori).trimmed();
    if (!errori.isEmpty())
        throw ErroreEsportazione(errori);
    if (!esito.terminato || esito.codiceUscita != 0)
        throw ErroreEsportazione(
            esito.terminato
                ? QStringLiteral("La conversione di LibreOffice è terminata con il codice di errore %1")
                      .arg(esito.codiceUscita)
                : QStringLiteral("La conversione di LibreOffice si è interrotta in modo anomalo"));
    // A clean exit is not enough: the file must exist in the working folder before it is handed
    // over to the output's name.
    if (!QFileInfo(lavoro.filePath(convertito)).isFile())
        throw ErroreEsportazione(QStringLiteral("File Output \"%1\" non creato").arg(FileOutput));
    file::comeErrore<ErroreEsportazione>([&] { lavoro.consegna(convertito, uscita); });
}

} // namespace melvorn::output
