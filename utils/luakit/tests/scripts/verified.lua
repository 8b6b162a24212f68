verified = true
