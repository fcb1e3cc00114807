#pragma once

#include "platform/stampa/Documento.h"

#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace melvorn {
class IniFile;
}

namespace torb {

struct RigheStampa;

// Our label layout (".LBL"): an INI text. [Pagina] gives the sheet,
// [Etichette] the labels on it, each [ElementoN] one item drawn on every
// label; lengths are millimetres ("," or "." before the decimals):
//
//   [Pagina]            Larghezza, Altezza
//   [Etichette]         Larghezza, Altezza, Colonne, Righe,
//                       MargineSinistro, MargineSuperiore,
//                       SpazioOrizzontale, SpazioVerticale (0 when missing)
//   [Elemento1]         Tipo=Immagine or Tipo=Testo; Sinistra, Alto,
//                       Larghezza, Altezza inside the label;
//                       Colonna=<column of the select> or (text only)
//                       Testo=<literal>; for text also Carattere,
//                       Dimensione (points), Grassetto=1, Allineamento
//                       (Sinistra, Centro, Destra)
//
// An image's column holds the path of its file; it is drawn whole, keeping
// its proportions, centred in its box (with no more pixels than the box
// takes at 600 dpi). Rows fill the labels left to right,
// top to bottom, page after page.
struct LayoutEtichette
{
    struct Elemento
    {
        bool immagine = false;
        QString colonna; // empty: the literal text
        QString testo;
        QRectF mm;
        melvorn::stampa::Carattere carattere;
        Qt::Alignment allineamento = Qt::AlignLeft | Qt::AlignVCenter;
    };

    QSizeF pagina;
    QSizeF etichetta;
    int colonne = 1;
    int righe = 1;
    double margineSinistro = 0;
    double margineSuperiore = 0;
    double spazioOrizzontale = 0;
    double spazioVerticale = 0;
    std::vector<Elemento> elementi;

    // The columns the layout reads.
    QStringList Colonne() const;
    // One label per row. The files of images that cannot be read are
    // listed (their boxes stay empty).
    melvorn::stampa::Documento Impagina(const RigheStampa &Righe, QStringList &ImmaginiIlleggibili) const;
};

// Reads a layout; the reason it cannot, naming the line, or nothing.
std::optional<QString> LeggiLayout(const melvorn::IniFile &Ini, LayoutEtichette &Layout);
// The check of the designer: the same reading over the editor's text.
std::optional<QString> VerificaLayout(const QString &Testo);

// The label layout a designer starts from when the file is missing: the
// QR-code labels, four across, the image with its code beneath.
QString LayoutPredefinito();

} // namespace torb
