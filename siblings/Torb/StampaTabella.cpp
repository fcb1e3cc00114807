/*
 * Lays the select's rows out as a table on A4 pages of a stampa document, working in millimetres.
 * Column widths are measured first from the header and cell texts; then the sheet's orientation is
 * chosen and the widths are scaled to fit it. The sheet height then sets the rows per page and the
 * page count. Each page gets the title, the bold header row with a rule under it, its slice of
 * rows and a page-number footer.
 */
#include "StampaTabella.h"

#include "DatiStampa.h"

#include <algorithm>
#include <numeric>

namespace torb {

namespace stampa = melvorn::stampa;

namespace {

// All lengths are millimetres: the unit LarghezzaTestoMm measures in and the unit of the 210 by
// 297 A4 size below.
constexpr double kMargine = 10;
constexpr double kRiga = 5;
constexpr double kSpazioCella = 1;
// Cap on one column's measured width, padding included, so that one long text cannot take the
// whole sheet.
constexpr double kColonnaMassima = 80;
constexpr double kAltezzaTitolo = 10;
constexpr double kAltezzaPiede = 8;

} // namespace

stampa::Documento ImpaginaTabella(const RigheStampa &Righe, const QString &Titolo)
{
    stampa::Carattere testo;
    testo.punti = 9;
    stampa::Carattere intestazione = testo;
    intestazione.grassetto = true;
    stampa::Carattere titolo;
    titolo.punti = 12;
    titolo.grassetto = true;

    // Each column is as wide as its widest text, the bold header included, plus kSpazioCella on
    // both sides; riga.value(c) gives an empty text when a row has fewer cells than there are
    // columns.
    const int colonne = int(Righe.colonne.size());
    std::vector<double> larghezze(size_t(colonne), 0);
    for (int c = 0; c < colonne; ++c) {
        double w = stampa::LarghezzaTestoMm(Righe.colonne[c], intestazione);
        for (const QStringList &riga : Righe.righe)
            w = std::max(w, stampa::LarghezzaTestoMm(riga.value(c), testo));
        larghezze[size_t(c)] = std::min(w + 2 * kSpazioCella, kColonnaMassima);
    }
    const double totale = std::accumulate(larghezze.begin(), larghezze.end(), 0.0);
    const QSizeF a4(210, 297);
    // Portrait leaves 190 mm of usable width; a larger total turns the sheet to 297 mm wide, 277
    // usable. Example: columns summing to 300 mm go landscape and are scaled by 277/300, so a 60
    // mm column becomes about 55.4 mm.
    const QSizeF foglio = totale > a4.width() - 2 * kMargine ? a4.transposed() : a4;
    const double utile = foglio.width() - 2 * kMargine;
    if (totale > utile)
        for (double &w : larghezze)
            w *= utile / totale;

    const double inizioRighe = kMargine + kAltezzaTitolo + kRiga;
    // Rows start 25 mm down. Portrait fits (297 - 10 - 8 - 25) / 5 = 50.8, so 50 rows; landscape
    // fits (210 - 43) / 5 = 33.4, so 33. With no rows there is still one page with the title and
    // headers.
    const int perPagina = std::max(1, int((foglio.height() - kMargine - kAltezzaPiede - inizioRighe) / kRiga));
    const int pagine = std::max<int>(1, int((Righe.righe.size() + size_t(perPagina) - 1) / size_t(perPagina)));

    stampa::Documento documento(foglio);
    for (int p = 0; p < pagine; ++p) {
        stampa::Pagina &pagina = documento.nuovaPagina();
        pagina.testo(QRectF(kMargine, kMargine, utile, kAltezzaTitolo - 2), Titolo, titolo);
        double x = kMargine;
        const double y = kMargine + kAltezzaTitolo;
        for (int c = 0; c < colonne; ++c) {
            const double w = larghezze[size_t(c)];
            // Righe.numeriche needs one entry per column; numeric columns are right-aligned in
            // both the header and the cells.
            const Qt::Alignment lato = Righe.numeriche[size_t(c)] ? Qt::AlignRight : Qt::AlignLeft;
            pagina.testo(QRectF(x + kSpazioCella, y, w - 2 * kSpazioCella, kRiga), Righe.colonne[c], intestazione,
                         lato | Qt::AlignVCenter);
            x += w;
        }
        pagina.linea(QPointF(kMargine, y + kRiga), QPointF(kMargine + utile, y + kRiga));
        // Page p holds rows from p * perPagina up to, but not including, the smaller of the row
        // count and (p + 1) * perPagina, so only the last page can be short.
        const size_t da = size_t(p) * size_t(perPagina);
        const size_t a = std::min(Righe.righe.size(), da + size_t(perPagina));
        for (size_t r = da; r < a; ++r) {
            x = kMargine;
            const double yr = inizioRighe + double(r - da) * kRiga;
            for (int c = 0; c < colonne; ++c) {
                const double w = larghezze[size_t(c)];
                const Qt::Alignment lato = Righe.numeriche[size_t(c)] ? Qt::AlignRight : Qt::AlignLeft;
                pagina.testo(QRectF(x + kSpazioCella, yr, w - 2 * kSpazioCella, kRiga), Righe.righe[r].value(c), testo,
                             lato | Qt::AlignVCenter);
                x += w;
            }
        }
        // The footer sits in the last row band above the bottom margin, inside the kAltezzaPiede
        // reserved when perPagina was computed.
        pagina.testo(QRectF(kMargine, foglio.height() - kMargine - kRiga, utile, kRiga),
                     QStringLiteral("Pagina %1 di %2").arg(p + 1).arg(pagine), testo, Qt::AlignRight | Qt::AlignVCenter);
    }
    return documento;
}

} // namespace torb
