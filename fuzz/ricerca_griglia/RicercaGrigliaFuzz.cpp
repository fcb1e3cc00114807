// The grid search's condition lines over any typed text and dates.
//
// Input: a first byte of options (field kind, kind of search, upper case,
// date-time, WHERE already in the statement), then UTF-8 text: the search
// text, the first and the second date, separated by bytes 0x01.
//
// Properties: as the engine receives it (Windows-1252), every line is
// well formed (each literal closes, brackets pair up, no comment) and holds
// exactly the literals it should: the typed value, apostrophes turned into
// "´", closing where the value ends; dates month-first; a text the search
// cannot use leaves no line.

#include "FuzzCheck.h"
#include "SqlTesto.h"

#include "grid/RicercaGriglia.h"
#include "platform/Win1252.h"

#include <QDate>

#include <algorithm>

namespace grid = melvorn::grid;
using melvorn::fuzz::analizzaSql;

namespace {

QString comeLoRiceveIlMotore(const QString &s) { return melvorn::win1252::decode(melvorn::win1252::encode(s)); }

QString dataLetterale(const QDate &d) { return d.toString(QStringLiteral("MM/dd/yyyy")); }

void verificaCondizione(const grid::ParametriRicerca &p)
{
    const std::optional<QString> riga = grid::RigaCondizione(QStringLiteral("AND"), p);
    if (p.Tipo == grid::TipoCampoRicerca::Data) {
        const std::optional<QDate> d1 = grid::DataRicerca(p.Data1), d2 = grid::DataRicerca(p.Data2);
        const bool valide = (p.Data1.isEmpty() || d1) && (p.Data2.isEmpty() || d2);
        FUZZ_CHECK(riga.has_value() == valide);
        if (!valide)
            return;
        FUZZ_CHECK(riga->isEmpty() == !d1);
        if (!d1)
            return;
        const auto a = analizzaSql(comeLoRiceveIlMotore(*riga));
        FUZZ_CHECK(a.benFormata());
        std::vector<QString> attesi{dataLetterale(*d1)};
        if (d2)
            attesi.push_back(dataLetterale(p.DataOra ? d2->addDays(1) : *d2));
        FUZZ_CHECK(a.letterali() == attesi);
        return;
    }
    if (!riga) {
        // Only a ">=" on a number refuses a text.
        FUZZ_CHECK(p.Tipo == grid::TipoCampoRicerca::Numero && p.TipoRicerca == 0);
        return;
    }
    FUZZ_CHECK(riga->isEmpty() == p.Testo.isEmpty());
    if (riga->isEmpty())
        return;
    QString valore = p.Testo;
    if (p.Tipo == grid::TipoCampoRicerca::Numero)
        valore.replace(QLatin1Char(','), QLatin1Char('.'));
    else if (p.Upper && p.Tipo == grid::TipoCampoRicerca::Testo)
        valore = valore.toUpper();
    valore.replace(QLatin1Char('\''), QChar(0x00B4));
    if (p.TipoRicerca == 1)
        valore = QLatin1Char('%') + valore + QLatin1Char('%');
    else if (p.TipoRicerca == 2)
        valore += QLatin1Char('%');
    const QString inviata = comeLoRiceveIlMotore(*riga);
    const auto a = analizzaSql(inviata);
    FUZZ_CHECK(a.benFormata());
    FUZZ_CHECK(a.pezzi.size() == 1 && a.pezzi[0].tipo == melvorn::fuzz::PezzoSql::Tipo::Letterale);
    FUZZ_CHECK(a.pezzi[0].testo == comeLoRiceveIlMotore(valore));
    // Only the closing bracket follows the literal.
    FUZZ_CHECK(a.pezzi[0].fine == inviata.size() - 2);
}

void verificaGenerica(const QString &testo, bool conWhere)
{
    const std::vector<grid::CampoGenerico> campi{{QStringLiteral("A.NOME"), true},
                                                 {QStringLiteral("A.IMPORTO"), false},
                                                 {QString(), true},
                                                 {QStringLiteral("B.NOTE"), true}};
    const QStringList iniziale{QStringLiteral("SELECT * FROM A"), conWhere ? QStringLiteral("where A.X = 1") : QString()};
    const QStringList righe = grid::RigheRicercaGenerica(iniziale, campi, testo);
    const QString valore = QString(testo.toUpper()).replace(QLatin1Char('\''), QChar(0x00B4));
    const bool ascii = std::all_of(valore.begin(), valore.end(), [](QChar c) { return c.unicode() < 128; });
    const auto a = analizzaSql(comeLoRiceveIlMotore(righe.join(QLatin1Char('\n'))));
    FUZZ_CHECK(a.benFormata());
    FUZZ_CHECK(a.letterali() == std::vector<QString>(ascii ? 3 : 2, comeLoRiceveIlMotore(valore)));
    FUZZ_CHECK(righe.first() == (conWhere ? QLatin1String("AND(") : QLatin1String("WHERE(")));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t opzioni = data[0];
    const QStringList parti =
        QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1)).split(QChar(1));
    grid::ParametriRicerca p;
    p.Espressione = QStringLiteral("A.CAMPO");
    p.Tipo = grid::TipoCampoRicerca(1 + opzioni % 4);
    p.TipoRicerca = (opzioni >> 2) % 3;
    p.Upper = opzioni & 0x10;
    p.DataOra = opzioni & 0x20;
    p.Testo = parti.value(0);
    p.Data1 = parti.value(1);
    p.Data2 = parti.value(2);
    verificaCondizione(p);
    if (!p.Testo.isEmpty())
        verificaGenerica(p.Testo, opzioni & 0x40);
    return 0;
}
