// Placeholder until the packing code is written.
