#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

// The report-project file (FileVersion=6) of a grid print: one table with a
// header and a body line of the printed columns, two heading lines above it
// and the page number below, on an A4 page in either orientation.
namespace melvorn::output {

enum class OrientamentoPagina { Verticale, Orizzontale };

// One visible column of a stored grid layout, as read.
struct RigaAspettoLst
{
    QString NomeCampo;
    QString NomeColonna;
    double Larghezza = 0; // pixels, as stored
};

struct OpzioniLst
{
    OrientamentoPagina Pagina = OrientamentoPagina::Verticale;
    int DimensioneFont = 10;
    bool NumeraPagine = false;
    bool TroncaTesti = false;
    bool ForzaUltimaColonna = false;
    int AllineamentoIntestazione = 0; // 0 left, 1 centred
    QString Intestazione1;
    QString Intestazione2;
};

// The printable width: 195 mm portrait, 282 mm landscape.
int LarghezzaPaginaMm(OrientamentoPagina Pagina);

// A stored width in whole millimetres: pixels / 3.7795, to the nearest.
// The pixels are first rounded as the grid applies them; none (NULL),
// negative or not a number count as 0.
int LarghezzaMm(double Larghezza);

// The widths in millimetres of the columns that are printed, in order:
// the rows that fit side by side on the page; with ForzaUltimaColonna the
// first that does not fit too, and the last printed column takes what is
// left of the page.
std::vector<int> LarghezzeStampate(const std::vector<RigaAspettoLst> &Righe, const OpzioniLst &Opzioni);

// The whole file in the ANSI code page, every line ended by CR LF: the
// first Larghezze.size() rows become the printed columns.
QByteArray ScriviLst(const OpzioniLst &Opzioni, const std::vector<RigaAspettoLst> &Righe,
                     const std::vector<int> &Larghezze);

} // namespace melvorn::output
