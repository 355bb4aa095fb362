KH.DAT      
KH.OUT      
RETKH.OUT   
CONKH.OUT   
SYNTHETIC: K(H) ONLY, VARIABLE N AND M                      
    1    3    2    1    1   10   25
WCR  WCS  ALPHAN    M    L    KS   
    .05000    .40000    .03000   1.60000    .45000    .50000  10.00000
    1    1    1    1    0    0    1
   1.00000    5
