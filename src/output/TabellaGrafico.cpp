/*
 * Builds the chart's work table from a query answer. It provides the table's fixed three-field
 * layout, the type tests that decide which answer fields may serve as labels or as values, and the
 * lookup from a chart kind to its layout file. RiempiTabellaGrafico reads the whole answer first
 * and computes every row's label once. It then makes one pass over the rows per series, so the
 * table ends up with rows × series records grouped by series.
 */
#include "output/TabellaGrafico.h"

#include "dbutil/TextRoutines.h"
#include "output/DescrizioneRisposta.h"

#include <array>
#include <iterator>

namespace melvorn::output {

const std::vector<db::LocalField> &CampiTabellaGrafico()
{
    // Built on the first call and shared after that. The two text fields hold 20 characters each;
    // the value field has no size.
    static const std::vector<db::LocalField> campi{
        {QStringLiteral("Descrizione1"), db::FieldKind::String, 20},
        {QStringLiteral("Descrizione2"), db::FieldKind::String, 20},
        {QStringLiteral("Valore"), db::FieldKind::Float, 0},
    };
    return campi;
}

bool CampoValoreGrafico(db::FieldKind Tipo)
{
    using K = db::FieldKind;
    return Tipo == K::SmallInt || Tipo == K::Integer || Tipo == K::LargeInt || Tipo == K::Float || Tipo == K::Bcd;
}

bool CampoDescrizioneGrafico(db::FieldKind Tipo)
{
    using K = db::FieldKind;
    // Every value kind is also a label kind, and texts, dates and times are added to them. Memos
    // and blobs are neither.
    return CampoValoreGrafico(Tipo) || Tipo == K::String || Tipo == K::Date || Tipo == K::Time || Tipo == K::DateTime;
}

namespace {

// The layouts by kind, horizontal and vertical.
using Layout = std::array<const char *, 2>;
// The index is the chart kind's item in its list; column 0 is horizontal, 1 vertical. Bar and pie
// kinds use the same file for both orientations.
constexpr Layout kLayoutXY[] = {
    {"QGr01N.RPT", "QGr01VN.RPT"},   // "Normale"
    {"QGr02N3.RPT", "QGr02VN3.RPT"}, // "Normale 3D"
    {"QGr03L.RPT", "QGr03VL.RPT"},   // "A linee"
    {"QGr04B3.RPT", "QGr04B3.RPT"},  // "A barre"
    {"QGr05T.RPT", "QGr05T.RPT"},    // "A torta"
};
constexpr Layout kLayoutXYZ[] = {
    {"QGr11N.RPT", "QGr11VN.RPT"},   // "Normale"
    {"QGr12N3.RPT", "QGr12VN3.RPT"}, // "Normale 3D"
    {"QGr13P.RPT", "QGr13VP.RPT"},   // "In pila"
    {"QGr14P3.RPT", "QGr14VP3.RPT"}, // "In pila 3D"
    {"QGr15P.RPT", "QGr15VP.RPT"},   // "Percentuali"
    {"QGr16P3.RPT", "QGr16VP3.RPT"}, // "Percentuali 3D"
    {"QGr17L.RPT", "QGr17VL.RPT"},   // "A linee"
    {"QGr18A.RPT", "QGr18VA.RPT"},   // "Area"
    {"QGr19B.RPT", "QGr19B.RPT"},    // "A barre 3D"
    {"QGr20TF.RPT", "QGr20TF.RPT"},  // "A torta con torte a dim. fissa"
    {"QGr21TP.RPT", "QGr21TP.RPT"},  // "A torta con torte a dim. proporz."
};

} // namespace

QString LayoutGrafico(bool ValoriXYZ, int Tipo, bool Verticale)
{
    // The bound depends on the table chosen. Tipo 7 gives an empty name without ValoriXYZ, but the
    // "A linee" layout of the x/y/z list with it.
    const int voci = ValoriXYZ ? int(std::size(kLayoutXYZ)) : int(std::size(kLayoutXY));
    if (Tipo < 0 || Tipo >= voci)
        return {};
    const Layout &l = ValoriXYZ ? kLayoutXYZ[Tipo] : kLayoutXY[Tipo];
    return QString::fromLatin1(l[Verticale ? 1 : 0]);
}

QString EtichettaOriginale(int Riga, int Righe, const QString &Testo)
{
    // The width comes from the total row count, not from the row itself. With 150 rows every
    // counter gets 3 digits, so row 7 becomes "007.".
    const int cifre = Righe < 100 ? 2 : Righe < 1000 ? 3 : 4;
    return dbutil::RiempiASinistra(QString::number(Riga), cifre, QLatin1Char('0')) + QLatin1Char('.') + Testo;
}

void RiempiTabellaGrafico(db::LocalTable &Tabella, const DescrizioneRisposta &Risposta, int CampoX, int CampoY,
                          const std::vector<int> &CampiAggiunti, bool Originale)
{
    // LeggiTutto returns the row count. With zero rows the loops below never run and nothing is
    // appended.
    const int righe = Risposta.LeggiTutto();
    // The labels are the same in every pass.
    std::vector<db::Value> etichette;
    etichette.reserve(std::size_t(righe));
    for (int r = 0; r < righe; ++r) {
        const QString testo = db::displayText(Risposta.Valore(r, CampoX));
        etichette.emplace_back(Originale ? EtichettaOriginale(r + 1, righe, testo) : testo);
    }
    std::vector<int> serie{CampoY};
    serie.insert(serie.end(), CampiAggiunti.begin(), CampiAggiunti.end());
    // One row buffer is reused across all passes; only the series name in slot 1 changes per pass.
    std::vector<db::Value> riga(3);
    for (const int campo : serie) {
        // at() throws std::out_of_range for a series index beyond the answer's fields. A
        // duplicated index in CampiAggiunti gives a duplicated series.
        riga[1] = Risposta.Campi.at(std::size_t(campo)).Nome;
        for (int r = 0; r < righe; ++r) {
            const db::Value v = Risposta.Valore(r, campo);
            riga[0] = etichette[std::size_t(r)];
            riga[2] = v.isNull() ? 0.0 : v.toDouble();
            Tabella.appendRow(riga);
        }
    }
}

} // namespace melvorn::output
