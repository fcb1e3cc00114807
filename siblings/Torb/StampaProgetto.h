#pragma once

#include <QString>

#include <cstdint>

class QWidget;

namespace torb {

struct RigheStampa;

// Report projects (the grid print job's, and any our list print engine
// reads) are laid out by that engine over the rows: one field per column of
// the select, typed by the column's kind.
bool ProgettoLeggibile(const QString &File);
// The rows through the project to the preview captioned Titolo.
std::int32_t AnteprimaProgetto(const RigheStampa &Righe, const QString &File, const QString &Titolo, QWidget *Finestra);
// The engine's designer on the project, with the select's columns as its
// fields; it saves only a text the engine reads.
std::int32_t DesignerProgetto(const RigheStampa &Colonne, const QString &File, const QString &Titolo,
                              QWidget *Finestra);

} // namespace torb
