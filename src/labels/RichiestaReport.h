#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace melvorn::labels {

// A request to the report library: the layout file it opens, the select
// whose rows feed it, a title, and whether it opens the preview or the
// layout designer.
struct TRichiestaReport
{
    QString NomeReport;
    QString TitoloStampa;
    bool NascondiOpzioniPrint = false;
    QString SQLStampa;
    bool EditaReportDiretto = false; // otherwise AnteprimaDiretta

    // The XML document (version 1.0, encoding UTF-8) with root KVTForm and
    // its children NomeReport, TitoloStampa, NascondiOpzioniPrint (when
    // set), SQLStampa, then AnteprimaDiretta or EditaReportDiretto; values
    // escaped as XML requires. UTF-8 bytes, as the library reads them.
    QByteArray ComeXML() const;
};

// Loads "Torb.dll" (libTorb.so) and hands it the request; returns once the
// library's window has closed. The library then stays loaded for the rest
// of the process. Throws LabelsError "Non trovata Torb.dll" or "Non
// trovata funzione ShowTorb11UniFormD in Torb.dll"; what the library does
// with the request is its own business.
void InviaRichiestaReport(const TRichiestaReport &Richiesta, qint32 NumUser);

} // namespace melvorn::labels
