// Paths in the text fields of both programs. A field shows a path as the user knows it; the
// text kept from it is CP932 where CP932 holds every character of the path and the file
// system's own bytes where it does not (see path_store_text), so that a folder with a
// Korean or accented name can be chosen, typed, kept and used.
#pragma once
#include <QString>
#include <string>
#include <string_view>

// The text to keep for the path a field holds.
std::string field_path_text(const QString& shown);
// How a kept path text shows in a field.
QString path_field_text(std::string_view kept);
// How a kept text that holds paths among other words (a command line) shows: as UTF-8 when
// it is UTF-8 that CP932 cannot hold, else as CP932.
QString kept_text_to_qstring(std::string_view kept);
