#pragma once

#include "output/DescrizioneRisposta.h"
#include "output/ProgettoLst6.h"
#include "platform/Colori.h"

#include <QByteArray>
#include <QFont>
#include <QString>

#include <cstdint>

// The report-project files (FileVersion=3) the query window writes for the
// list engine when the user names no report of their own: the standard one
// prints the text pages' lines, the advanced one the answer itself with a
// detail, a total and a header line, the title, the notes and the page
// number. Texts in the ANSI code page, every line ended by CR LF.
namespace melvorn::output {

// The print font: a font and its colour as the system keeps colours
// (0x00BBGGRR, or a system colour 0x800000nn, written as stored).
struct CarattereStampa
{
    QFont Font{QStringLiteral("Arial"), 8};
    std::uint32_t Colore = colori::clWindowText;
};

// The print options the advanced project follows.
struct OpzioniLstAvanzato
{
    OrientamentoPagina Orientamento = OrientamentoPagina::Verticale;
    bool NumeraPagine = true;
    bool MemoEstesi = false;
    CarattereStampa Font;
};

// What the cells of an answer column print: Tipo "DETTAGLI" gives the
// field's value, "TOTALI" its running total ("Totale." + name); numbers go
// through a mask chosen from the kind, the decimals and the grouping digit
// of the column's code.
QString FormattazioneCampoLst(const CampoRisposta &Campo, const QString &Tipo);

// The whole standard project (always 257 lines).
QByteArray TestoLstStandard(const CarattereStampa &Font);

// The whole advanced project for the answer (or its one-record view) as
// the description gives it.
QByteArray TestoLstAvanzato(const DescrizioneRisposta &Risposta, const OpzioniLstAvanzato &Opzioni);

// Writes a project file (a path as the system writes it), creating its
// folder first when missing (one level). The previous file is replaced only
// once the new one is whole; a failure throws dbutil::FileError and leaves
// it as it was.
void ScriviFileLst(const QString &NomeFile, const QByteArray &Testo);

} // namespace melvorn::output
