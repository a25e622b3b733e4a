// RecordNumbers
