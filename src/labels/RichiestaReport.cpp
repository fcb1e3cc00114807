/*
 * Builds the XML request for the report library and hands it over: ComeXML lays out the document,
 * and InviaRichiestaReport loads the library, resolves its entry point and passes it the bytes
 * together with the user number.
 */
#include "labels/RichiestaReport.h"

#include "labels/LabelsError.h"
#include "platform/SiblingLibrary.h"
#include "platform/TorbApi.h"

#include <QDomDocument>

namespace melvorn::labels {

QByteArray TRichiestaReport::ComeXML() const
{
    QDomDocument documento;
    documento.appendChild(documento.createProcessingInstruction(QStringLiteral("xml"),
                                                                QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
    QDomElement radice = documento.createElement(QStringLiteral("KVTForm"));
    documento.appendChild(radice);
    // Each call appends one element to the root, so the children come out in the order of the
    // calls below; the value goes in as a text node, escaped when the document is written out.
    auto figlio = [&](const QString &nome, const QString &valore) {
        QDomElement e = documento.createElement(nome);
        e.appendChild(documento.createTextNode(valore));
        radice.appendChild(e);
    };
    const QString uno = QStringLiteral("1");
    figlio(QStringLiteral("NomeReport"), NomeReport);
    figlio(QStringLiteral("TitoloStampa"), TitoloStampa);
    if (NascondiOpzioniPrint)
        figlio(QStringLiteral("NascondiOpzioniPrint"), uno);
    figlio(QStringLiteral("SQLStampa"), SQLStampa);
    figlio(EditaReportDiretto ? QStringLiteral("EditaReportDiretto") : QStringLiteral("AnteprimaDiretta"), uno);
    // Serialized as UTF-8 bytes with an indent of one space per level.
    return documento.toByteArray(1);
}

void InviaRichiestaReport(const TRichiestaReport &Richiesta, qint32 NumUser)
{
    const QString nomeFile = QString::fromLatin1(torb::kLibreria);
    sibling::Library libreria(nomeFile);
    if (!libreria.isLoaded()) {
        qWarning("melvorn: %s", qUtf8Printable(libreria.error()));
        throw LabelsError(QStringLiteral("Non trovata Torb.dll"));
    }
    // Once found, the library stays for the rest of the process.
    libreria.keepLoaded();
    const auto mostra = reinterpret_cast<torb::ShowTorb11UniFormDFn>(libreria.symbol(torb::kShowTorb11UniFormD));
    if (!mostra)
        throw LabelsError(QStringLiteral("Non trovata funzione ShowTorb11UniFormD in Torb.dll"));
    const QByteArray testo = Richiesta.ComeXML();
    // testo lives until this call returns, so the pointer stays valid for as long as the library
    // runs inside the call.
    mostra(NumUser, 0, testo.constData());
}

} // namespace melvorn::labels
