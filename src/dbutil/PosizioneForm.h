#pragma once

class QWidget;

namespace melvorn::db {

class Database;

// A window's position (pos()) and size (size()) kept per project, situation
// and user in STOPOS1.

// Writes the row when it is missing or differs from the window; values are
// clamped to the range of their columns. Commits its own transaction.
void SalvaPosizioneForm(const QWidget &form, int utente, int situazione, Database &db, int progetto);
// Moves and resizes the window from the row; no row, nothing changes (and a
// NULL value leaves that coordinate as it is).
void CaricaPosizioneForm(QWidget &form, int utente, int situazione, Database &db, int progetto);

} // namespace melvorn::db
