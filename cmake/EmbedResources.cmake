# Placeholder until the resource embedding lands.
