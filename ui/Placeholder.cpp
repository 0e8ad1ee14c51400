// placeholder until the first window unit lands
