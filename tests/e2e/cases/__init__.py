"""End-to-end cases, one module per area of the program."""
