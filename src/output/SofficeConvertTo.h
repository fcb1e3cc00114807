#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

namespace melvorn::output {

// Spreadsheet column letters of a column number from 1: 1 "A", 26 "Z",
// 27 "AA", 52 "AZ"; empty below 1.
QString ColonnaExcel(int Numero);

// The office suite's program folder on this system (the folder of
// soffice.bin, see programmi::CartellaSoffice); empty when it is not found.
QString CartellaSofficeDaRegistro();

// A CSV file converted to XLS or XLSX by the office suite run headless.
class TSofficeConvertTo final
{
public:
    enum class Formato { Xls = 0, Xlsx = 1 };

    // The defaults below; the program folder from CartellaSofficeDaRegistro.
    TSofficeConvertTo();

    QString CartellaProgramma;
    Formato FormatoDestinazione = Formato::Xls;
    QChar Separatore = QLatin1Char(';');
    QChar DelimitatoreTesto = QLatin1Char('"'); // QChar() for none
    int PrimaRiga = 1;
    bool CampiTraVirgoletteTesto = true;
    QString FileInput;
    QString FileOutput;
    int SetCaratteri = 76; // UTF-8

    // Each check throws ErroreEsportazione with the text the export shows.
    void Verifica() const;
    // The arguments of the converter after its profile: headless, the
    // target filter, the CSV filter's options, the folder it writes into and
    // the input.
    QStringList Argomenti(const QString &CartellaUscita) const;
    // Runs the converter into a working folder of ours beside FileOutput
    // (file::CartellaDiLavoro); anything it writes to its error output, an
    // abnormal end or a missing output file throws ErroreEsportazione. The
    // converter names its file after the input: it then takes FileOutput's
    // name as a file written whole does.
    void Esegui();
    void Converti()
    {
        Verifica();
        Esegui();
    }
};

} // namespace melvorn::output
