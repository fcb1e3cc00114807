/*
 * Parses a KVTForm print request into RichiestaTorb. Text that begins with an XML declaration goes
 * through QXmlStreamReader; any other text is searched for literal tags. Both paths fill the same
 * name-to-text map, from which the six known values are copied and checked against each other.
 */
#include "RichiestaTorb.h"

#include <QXmlStreamReader>

#include <map>

namespace torb {

namespace {

const QString kRadice = QStringLiteral("KVTForm");

using Valori = std::map<QString, QString>;

// The reader's own texts are English: the fault in Italian, with its line.
QString erroreXml(const QXmlStreamReader &xml)
{
    QString difetto;
    switch (xml.error()) {
    case QXmlStreamReader::PrematureEndOfDocumentError: difetto = QStringLiteral("testo XML incompleto"); break;
    case QXmlStreamReader::UnexpectedElementError: difetto = QStringLiteral("elemento XML inatteso"); break;
    default: difetto = QStringLiteral("testo XML non valido"); break;
    }
    return QStringLiteral("riga %1: %2").arg(xml.lineNumber()).arg(difetto);
}

bool leggiXml(const QString &testo, Valori &valori, QString &errore)
{
    QXmlStreamReader xml(testo);
    // The first element must be KVTForm, compared with case.
    if (!xml.readNextStartElement() || xml.name() != kRadice) {
        errore = xml.hasError() ? erroreXml(xml) : QStringLiteral("manca l'elemento KVTForm");
        return false;
    }
    while (xml.readNextStartElement()) {
        const QString nome = xml.name().toString();
        // Takes each child of the root with the text of any nested elements. A repeated tag keeps
        // its last value, and unknown tags are stored but never read.
        valori[nome] = xml.readElementText(QXmlStreamReader::IncludeChildElements);
    }
    if (xml.hasError()) {
        errore = erroreXml(xml);
        return false;
    }
    return true;
}

// The text between <Tag> and the first </Tag> after it.
void leggiTag(const QString &testo, const QString &tag, Valori &valori)
{
    const QString apre = QLatin1Char('<') + tag + QLatin1Char('>');
    const QString chiude = QStringLiteral("</") + tag + QLatin1Char('>');
    // Only the first opening tag counts, written exactly with no attributes. The content is taken
    // raw with no entity decoding, and without a closing tag the value stays absent.
    const qsizetype inizio = testo.indexOf(apre);
    if (inizio < 0)
        return;
    const qsizetype da = inizio + apre.size();
    const qsizetype fine = testo.indexOf(chiude, da);
    if (fine >= 0)
        valori[tag] = testo.mid(da, fine - da);
}

bool uno(const Valori &valori, const char *nome)
{
    const auto it = valori.find(QString::fromLatin1(nome));
    // Only "1", after trimming, is true; a missing key, "true" or "2" gives false.
    return it != valori.end() && it->second.trimmed() == QLatin1String("1");
}

QString valore(const Valori &valori, const char *nome)
{
    const auto it = valori.find(QString::fromLatin1(nome));
    return it == valori.end() ? QString() : it->second;
}

} // namespace

bool LeggiRichiesta(const QString &Testo, RichiestaTorb &Richiesta, QString &Errore)
{
    Valori valori;
    const QString testo = Testo.trimmed();
    if (testo.startsWith(QLatin1String("<?xml"))) {
        QString motivo;
        if (!leggiXml(testo, valori, motivo)) {
            Errore = QStringLiteral("Richiesta di stampa non valida: ") + motivo;
            return false;
        }
    } else {
        // Outside XML, the literal <KVTForm> must appear somewhere, although the tags are not
        // required to be inside it.
        if (!testo.contains(QLatin1Char('<') + kRadice + QLatin1Char('>'))) {
            Errore = QStringLiteral("Richiesta di stampa non valida: manca l'elemento KVTForm");
            return false;
        }
        for (const char *tag : {"NomeReport", "TitoloStampa", "NascondiOpzioniPrint", "SQLStampa", "AnteprimaDiretta",
                                "EditaReportDiretto"})
            leggiTag(testo, QString::fromLatin1(tag), valori);
    }
    Richiesta.NomeReport = valore(valori, "NomeReport");
    Richiesta.TitoloStampa = valore(valori, "TitoloStampa");
    Richiesta.SQLStampa = valore(valori, "SQLStampa");
    Richiesta.NascondiOpzioniPrint = uno(valori, "NascondiOpzioniPrint");
    Richiesta.AnteprimaDiretta = uno(valori, "AnteprimaDiretta");
    Richiesta.EditaReportDiretto = uno(valori, "EditaReportDiretto");
    if (Richiesta.NomeReport.trimmed().isEmpty()) {
        Errore = QStringLiteral("Richiesta di stampa non valida: manca il file del layout (NomeReport)");
        return false;
    }
    // Exactly one mode is required: both flags set or both unset are rejected.
    if (Richiesta.AnteprimaDiretta == Richiesta.EditaReportDiretto) {
        Errore = QStringLiteral("Richiesta di stampa non valida: serve AnteprimaDiretta oppure EditaReportDiretto");
        return false;
    }
    // The select is required only for the preview; the designer is accepted without one.
    if (Richiesta.AnteprimaDiretta && Richiesta.SQLStampa.trimmed().isEmpty()) {
        Errore = QStringLiteral("Richiesta di stampa non valida: manca la select dei dati (SQLStampa)");
        return false;
    }
    return true;
}

} // namespace torb
