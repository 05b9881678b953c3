#pragma once

#include <QByteArray>
#include <QString>

namespace qm {

// An e-mail template is one text file in main_dir + "templates/": line 1 is
// the subject, the rest of the file is the body.

inline constexpr const char *kTemplatesFolder = "templates";

// main_dir + "templates/".
QString TemplatesDir(const QString &mainDir);

// The file name for a typed name: ".txt" appended unless the lower-cased
// name contains ".txt" anywhere ("notes.txt.old" stays as it is).
QString TemplateFileName(const QString &typed);

// A typed name that names a file inside the templates folder: not blank
// (after removing leading blanks), no "/" or "\", no "..", no control
// characters.
bool IsAcceptableTemplateName(const QString &typed);

struct TemplateText
{
    QString subject;
    QString body;
};

// The subject, CR LF, then the body exactly as given (no line end added),
// in the program's code page; as UTF-8 after its byte-order mark when the
// code page cannot hold the text.
QByteArray TemplateFileContent(const QString &subject, const QString &body);
// The text of a template file: UTF-8 after a UTF-8 byte-order mark, else the
// program's code page.
QString TemplateFileText(const QByteArray &bytes);

// Line 1 is the subject; every later line goes into the body followed by
// CR LF, so a loaded body with any line always ends with CR LF.
TemplateText ParseTemplateText(const QString &text);

// False when the file cannot be read.
bool ReadTemplateFile(const QString &path, TemplateText *out);
// Replaces the file atomically; false when it cannot be written.
bool WriteTemplateFile(const QString &path, const QString &subject, const QString &body);

} // namespace qm
