#pragma once

// The image list imlToolbarIcons: the pictures of the two toolbars' buttons,
// numbered as in the list (from 1), plus the new-folder button's picture and
// the program icon. All are drawn as SVG and kept in the program's resources.

#include <QIcon>
#include <QString>

namespace qm {

struct ToolbarImage
{
    int index;        // number in imlToolbarIcons
    const char *name; // the picture's file, ":/icons/<name>.svg"
};

// Every picture of imlToolbarIcons that a button shows.
inline constexpr ToolbarImage kToolbarImages[] = {
    {1, "new"},     {2, "open"},     {14, "find"},    {24, "back"},     {25, "refresh"},
    {26, "stop"},   {40, "go"},      {41, "add"},     {42, "remove"},   {43, "addmsg"},
    {45, "setto"},  {46, "setcc"},   {47, "setbcc"},  {49, "expand"},   {50, "contract"},
    {51, "forward"}, {52, "yahoo"},  {53, "hotmail"}, {54, "help"},
};

// The resource path of a picture by its file name.
QString IconResource(const char *name);
// Picture number index of imlToolbarIcons; a null icon for a number without one.
QIcon ToolbarIcon(int index);
// The picture of the new-folder button Command6.
QIcon NewFolderIcon();
// The program icon: the logo's quill.
QIcon ProgramIcon();

} // namespace qm
