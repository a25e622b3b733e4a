// UOnsetu
