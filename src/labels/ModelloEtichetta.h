#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// Label templates: texts of printer commands with placeholders "<NAME>"
// that a row's values fill.
namespace melvorn::labels {

// The lines of a template file read as Windows-1252 text, each ended by
// CR LF, LF or CR. Throws LabelsError when the file cannot be read.
QStringList CaricaRigheModello(const QString &Percorso);

// The template's text: the lines joined by CR LF, with a final CR LF.
QString TestoModello(const QStringList &Righe);

struct Segnaposto
{
    QString Nome;   // the text between "<" and ">", exact letter case
    QString Valore;
};

// Fills the template in one pass from left to right: each "<" + Nome + ">"
// becomes its value (the first of the list whose placeholder stands
// there). A value goes in as it stands: it is never scanned again, nor
// joined with the text beside it into a placeholder. Any other text,
// unknown placeholders included, stays as it is.
QString RiempiModello(QStringView Testo, const std::vector<Segnaposto> &Valori);

} // namespace melvorn::labels
