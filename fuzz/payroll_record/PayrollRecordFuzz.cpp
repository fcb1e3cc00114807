// One record of the payroll file (TTRORAPROFileWriter::Record) from an
// attendance record of any values.
//
// Input: the fields in column order, each read from the next bytes (texts
// of any length and character, times valid, empty or not times at all,
// numbers of any double including NaN and the infinities, dates valid or
// empty, the record type '1', '2' or anything).
//
// Properties: either the record is refused with the employee's number, the
// field and the reason, or it is one line of 201 characters (38 for a type
// other than '1' and '2') ended by CR LF; the employee number and the
// period stand at their positions, every number field holds only digits,
// the hours hold the value rounded to hundredths (all nines when it does not
// fit), the times are times of day, the filler is blank.

#include "FuzzCheck.h"

#include "attendance/TRORAPROFileWriter.h"
#include "attendance/ZemDipPresenzeData.h"

#include <QRegularExpression>

#include <cmath>
#include <cstring>

using melvorn::attendance::TTRORAPROFileWriter;
using melvorn::attendance::TValoreNonEsportabile;
using melvorn::attendance::TZemDipPresenzeData;

namespace {

class Lettore
{
public:
    Lettore(const uint8_t *data, size_t size) : m_p(data), m_end(data + size) {}

    uint8_t byte() { return m_p < m_end ? *m_p++ : 0; }

    QChar carattere()
    {
        const uint8_t b = byte();
        if (b < 0xF8)
            return QChar(b); // control characters and Latin-1 included
        return QChar(char16_t(0x100 + (b - 0xF8) * 0x1F3)); // outside Windows-1252 (or a surrogate)
    }

    QString testo()
    {
        QString s;
        for (int n = byte() % 24; n > 0; --n)
            s += carattere();
        return s;
    }

    QString ora()
    {
        const uint8_t scelta = byte();
        if (scelta % 4 == 0)
            return {};
        if (scelta % 4 == 3)
            return testo();
        return QStringLiteral("%1:%2").arg(byte() % 24, 2, 10, QLatin1Char('0')).arg(byte() % 60, 2, 10, QLatin1Char('0'));
    }

    double numero()
    {
        const uint8_t scelta = byte();
        if (scelta % 3 == 0) {
            double v;
            unsigned char b[sizeof v];
            for (unsigned char &c : b)
                c = byte();
            std::memcpy(&v, b, sizeof v);
            return v;
        }
        // Hours as the import makes them: minutes / 60.
        return (scelta % 3 == 1 ? 1 : -1) * double(byte() * 256 + byte()) / 60.0;
    }

    std::int32_t intero()
    {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v = v << 8 | byte();
        return byte() % 2 ? std::int32_t(v) : std::int32_t(v % 100000);
    }

    QDate data()
    {
        if (byte() % 4 == 0)
            return {};
        return QDate(1 + byte() * 39 % 9999, 1 + byte() % 12, 1 + byte() % 28);
    }

private:
    const uint8_t *m_p;
    const uint8_t *m_end;
};

// Hundredths in a Numero(W, 2) field written for the value v: rounded by
// adding one half and truncating, so that only a value below zero by less
// than 1.5 hundredths is written (as 0); all nines when it does not fit.
void numeroScritto(const QByteArray &campo, double v)
{
    for (char c : campo)
        FUZZ_CHECK(c >= '0' && c <= '9');
    const double massimo = std::pow(10.0, campo.size()) - 1;
    const double scritto = campo.toDouble();
    if (v < 0)
        FUZZ_CHECK(scritto == 0 && v * 100 + 0.5 > -1);
    else if (scritto == massimo)
        FUZZ_CHECK(v * 100 >= massimo - 0.5);
    else
        FUZZ_CHECK(std::fabs(scritto - v * 100) <= 0.5 + 1e-6 * v * 100);
}

void cifre(const QByteArray &campo)
{
    for (char c : campo)
        FUZZ_CHECK(c >= '0' && c <= '9');
}

void orario(const QByteArray &campo)
{
    cifre(campo);
    FUZZ_CHECK(campo.left(2).toInt() < 24 && campo.mid(2).toInt() < 60);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QRegularExpression rifiuto(
        QStringLiteral("^Dipendente matricola -?\\d+ - Campo [A-Z_0-9]+: \\S.*$"),
        QRegularExpression::DotMatchesEverythingOption);

    Lettore in(data, size);
    TZemDipPresenzeData r;
    r.Id = in.intero();
    r.CodiceDitta = in.testo();
    r.InailDipe = in.carattere();
    r.QualificaDipe = in.carattere();
    r.Qualifica2Dipe = in.carattere();
    r.MatricolaDipe = in.intero();
    r.CodiceFiscaleDip = in.testo();
    const uint8_t tipo = in.byte();
    r.TipoRecord = tipo % 3 == 0 ? QChar(u'1') : tipo % 3 == 1 ? QChar(u'2') : QChar(tipo);
    r.PeriodoPagheAnno = quint16(in.intero());
    r.PeriodoPagheMese = quint16(in.byte() % 16);
    r.DataGiorno = in.data();
    for (int i = 0; i < TZemDipPresenzeData::NumeroTurni; ++i) {
        r.OrarioEntrata[size_t(i)] = in.ora();
        r.OrarioUscita[size_t(i)] = in.ora();
    }
    r.OreTeoriche = in.numero();
    r.OreLavorate = in.numero();
    for (int i = 0; i < TZemDipPresenzeData::NumeroGiustificativi; ++i) {
        r.CodGiust[size_t(i)] = in.testo();
        r.OreGiust[size_t(i)] = in.numero();
    }
    for (QChar &c : r.CaricaCalendGiu)
        c = in.carattere();
    r.TipoGiorno = in.testo();
    r.CampoSpeciale = in.testo();
    r.FlagImport = in.carattere();
    r.OreContratto = in.numero();
    r.PercPartTime = in.numero();
    r.CodiceCantiere = in.byte() % 2 ? QString::number(in.byte() % 120) : in.testo();
    r.CodFiscaleFiglio = in.testo();
    r.Progressivo = in.intero();
    r.CodGiustMensile = in.testo();
    r.TotOreGiustMensile = in.numero();
    r.DescrGiustificativo = in.testo();
    r.DataFineGiust = in.data();
    r.PrefissoVoce = in.carattere();
    r.CodiceVoce = in.testo();
    r.SuffissoVoce = in.carattere();
    r.OgVoce = in.numero();
    r.CuVoce = in.numero();
    r.ImportoVoce = in.numero();

    QByteArray riga;
    try {
        riga = TTRORAPROFileWriter::Record(r);
    } catch (const TValoreNonEsportabile &e) {
        FUZZ_CHECK(e.Matricola() == r.MatricolaDipe);
        FUZZ_CHECK(rifiuto.match(e.message()).hasMatch());
        return 0;
    }

    const bool giornaliero = r.TipoRecord == TZemDipPresenzeData::TipoGiornaliero;
    const bool mensile = r.TipoRecord == TZemDipPresenzeData::TipoMensile;
    const int lunghezza = giornaliero || mensile ? TTRORAPROFileWriter::LunghezzaRecord
                                                 : TTRORAPROFileWriter::LunghezzaTestata + 2;
    FUZZ_CHECK(riga.size() == lunghezza);
    FUZZ_CHECK(riga.endsWith("\r\n"));
    FUZZ_CHECK(!riga.left(lunghezza - 2).contains('\r') && !riga.left(lunghezza - 2).contains('\n'));
    FUZZ_CHECK(riga.mid(10, 5) == QByteArray::number(r.MatricolaDipe).rightJustified(5, '0'));
    FUZZ_CHECK(riga.mid(32, 6) == QStringLiteral("%1%2").arg(r.PeriodoPagheAnno, 4, 10, QLatin1Char('0'))
                                      .arg(r.PeriodoPagheMese, 2, 10, QLatin1Char('0')).toLatin1());

    // Positions below count from 0.
    if (giornaliero) {
        cifre(riga.mid(38, 8));
        for (int i = 0; i < 8; ++i)
            orario(riga.mid(46 + 4 * i, 4));
        numeroScritto(riga.mid(78, 5), r.OreTeoriche);
        numeroScritto(riga.mid(83, 5), r.OreLavorate);
        for (int i = 0; i < TZemDipPresenzeData::NumeroGiustificativi; ++i)
            numeroScritto(riga.mid(88 + 9 * i + 4, 5), r.OreGiust[size_t(i)]);
        numeroScritto(riga.mid(166, 5), r.OreContratto);
        numeroScritto(riga.mid(171, 5), r.PercPartTime);
        cifre(riga.mid(176, 2));
        FUZZ_CHECK(riga.mid(194, 7) == QByteArray(7, ' '));
    } else if (mensile) {
        FUZZ_CHECK(riga.mid(38, 8) == QByteArray::number(r.Progressivo).rightJustified(8, '0'));
        numeroScritto(riga.mid(50, 5), r.TotOreGiustMensile);
        cifre(riga.mid(85, 8));
        cifre(riga.mid(99, 7));
        cifre(riga.mid(106, 15));
        cifre(riga.mid(121, 15));
        FUZZ_CHECK(riga.mid(136, 65) == QByteArray(65, ' '));
    }
    return 0;
}
