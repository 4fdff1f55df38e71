#pragma once

#include <QIcon>

// The program's icon, drawn here: a pad with two sticks.
QIcon ProgramIcon();
