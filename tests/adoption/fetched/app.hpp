/*
 * Declares the one function that app.cpp defines.
 */
#pragma once

int parcels_in(int boxes, int per_box);
