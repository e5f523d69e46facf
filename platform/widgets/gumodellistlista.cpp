/*
 * Adds nothing to Modellist; the constructor only passes the parent on.
 */
#include "gumodellistlista.h"

guModellistListA::guModellistListA(QWidget* parent) : Modellist(parent) {}
